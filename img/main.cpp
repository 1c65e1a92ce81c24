/*
 * Starts the viewer and runs its event loop, or returns 0 without showing the window when it has
 * already ended.
 */
#include "my_image.h"
#include "zapplication.h"

int main(int argc, char **argv)
{
    ZApplication app(argc, argv, ZApplication::GuiClient);
    app.enableHardKeyEventFilter(false);
    My_Image w(nullptr);
    if (w.ended())
        return 0;
    w.setPalette(QPalette(QColor(0, 0, 0)));
    w.setAutoFillBackground(true);
    app.setMainWidget(&w);
    w.show();
    return app.exec();
}
