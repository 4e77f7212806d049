// Lists the printers through the shell core's module loader and says where the module came
// from: the installation test copies this beside an installed program and runs it there.
#include "Printers.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QString why;
    const QList<Shell::PrinterRecord> printers = Shell::ListPrinters(&why);
    if (!why.isEmpty()) {
        out << "not loaded: " << why << Qt::endl;
        return 1;
    }
    out << "loaded, printers: " << printers.size() << Qt::endl;
    return 0;
}
