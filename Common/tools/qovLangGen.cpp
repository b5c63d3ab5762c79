// Builds the XML language files from the text tables in Site/Languages.
//
// Each program has a folder of tables, one per section (form or module):
//   Site/Languages/<program>/<Section>.tsv
// with one text a line:  key <TAB> property <TAB> 简体 <TAB> 繁體 <TAB> English
// ('#' starts a comment line). The output is Languages/<program>.gb, .big,
// .eng and .xml (language 0, simplified Chinese like .gb).
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

#include <cstdio>

// Turns each program folder of tab-separated tables into four XML documents, one per output
// extension; every document has a "Language" root, a child named after the program, a child per
// table named after its file without ".tsv", and a child per key. Each text line sets one
// attribute on its key: the property is the attribute name and the chosen column is its value, so
// ".xml" repeats column 2 like ".gb". A key that appears twice in a table gets one element, and a
// repeated key and property keeps the last text. Bad lines and unreadable tables are counted and
// skipped, the files are still written, and any error makes the exit code 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qovLangGen <tables dir> <output dir>\n");
        return 2;
    }
    const QDir src(args[1]);
    QDir out(args[2]);
    out.mkpath(QStringLiteral("."));
    const struct
    {
        const char* ext;
        int column;
    } langs[] = {{".gb", 2}, {".big", 3}, {".eng", 4}, {".xml", 2}};

    int errors = 0;
    for (const QString& program : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QDomDocument docs[4];
        QDomElement progs[4];
        for (int i = 0; i < 4; ++i) {
            docs[i].appendChild(docs[i].createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
            QDomElement root = docs[i].createElement("Language");
            docs[i].appendChild(root);
            progs[i] = docs[i].createElement(program);
            root.appendChild(progs[i]);
        }
        const QDir pdir(src.filePath(program));
        for (const QString& table : pdir.entryList({"*.tsv"}, QDir::Files, QDir::Name)) {
            QFile f(pdir.filePath(table));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read\n", qPrintable(f.fileName()));
                ++errors;
                continue;
            }
            const QString section = table.chopped(4);
            QDomElement secs[4];
            for (int i = 0; i < 4; ++i) {
                secs[i] = docs[i].createElement(section);
                progs[i].appendChild(secs[i]);
            }
            int lineNo = 0;
            for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
                ++lineNo;
                const QString line = raw.endsWith('\r') ? raw.chopped(1) : raw;
                if (line.trimmed().isEmpty() || line.startsWith('#'))
                    continue;
                const QStringList cols = line.split('\t');
                if (cols.size() != 5 || cols[0].isEmpty() || cols[1].isEmpty()) {
                    std::fprintf(stderr, "%s:%d: want 5 tab-separated columns\n", qPrintable(f.fileName()), lineNo);
                    ++errors;
                    continue;
                }
                for (int i = 0; i < 4; ++i) {
                    QDomElement key = secs[i].firstChildElement(cols[0]);
                    if (key.isNull()) {
                        key = docs[i].createElement(cols[0]);
                        secs[i].appendChild(key);
                    }
                    key.setAttribute(cols[1], cols[langs[i].column]);
                }
            }
        }
        for (int i = 0; i < 4; ++i) {
            QFile o(out.filePath(program + langs[i].ext));
            if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "%s: cannot write\n", qPrintable(o.fileName()));
                ++errors;
                continue;
            }
            o.write(docs[i].toByteArray(1));
        }
    }
    return errors ? 1 : 0;
}
