/*
 * Starts the editor window and runs the event loop until exit.
 */
#include "texteditor.h"
#include "zapplication.h"

int main(int argc, char **argv)
{
    ZApplication app(argc, argv, ZApplication::GuiClient);
    TextEditor w(true, nullptr);
    app.setMainWidget(&w);
    w.show();
    return app.exec();
}
