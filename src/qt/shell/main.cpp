#include "Application.h"
#include "Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tikora::setUpApplication(app);
    tikora::Form1 window;
    window.show();
    return QApplication::exec();
}
