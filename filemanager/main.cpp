/*
 * Shows the file manager's window and runs it, unless the start password is refused.
 */
#include "my_widget.h"
#include "zapplication.h"

int main(int argc, char **argv)
{
    ZApplication app(argc, argv, ZApplication::GuiClient);
    My_Widget w(nullptr);
    if (w.passwordRefused())
        return 0;
    app.setMainWidget(&w);
    w.show();
    return app.exec();
}
