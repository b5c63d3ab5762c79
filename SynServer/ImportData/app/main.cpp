// qovImportData: silent without arguments, "/u" asks first and keeps its log window.
#include "modMain.h"

int main(int argc, char** argv)
{
    return BatchToolMain(argc, argv, ImportData::Tool);
}
