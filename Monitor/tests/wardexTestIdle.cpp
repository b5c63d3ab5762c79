// A program that runs until it is told to end, whatever its arguments: the
// watchdog's tests watch copies of it under names of their own.
#include <unistd.h>

int main()
{
    for (;;)
        ::pause();
}
