#include "my_image.h"

#include "notices.h"
#include "picturefolder.h"
#include "pictureloader.h"
#include "qwsevent.h"
#include "settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QTransform>

My_Image::My_Image(QWidget *parent) : ZMainWidget(parent)
{
    setGeometry(0, 0, 240, 320);
    const QString path = iniRead("ImgFile");
    static const char *const names[BindingCount]
        = {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_A", "Key_B", "Key_C", "Key_Enter"};
    for (int k = 0; k < BindingCount; ++k)
        keys[k] = iniRead(names[k]).toInt();

    slideTimer = new QTimer(this);
    connect(slideTimer, &QTimer::timeout, this, &My_Image::qtime);

    const PictureFolder found(path);
    pictures = found.pictures();
    current = found.current();
    folder = found.folder();

    if (!pictures.isEmpty()) {
        pictureLabel = new QLabel(this);
        pictureLabel->setObjectName("pictureLabel");
        pictureLabel->setAlignment(Qt::AlignCenter);
        MyImage(current);
        setGeometry(0, 0, 240, 320);
        return;
    }
    showDialog(CN("Cannot find the picture") + path);
    m_ended = true;
    // Ends the event loop as soon as it runs; main does not show the window at all.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

bool My_Image::qwsEvent(QWSEvent *e)
{
    if (e->type != QWSEvent::Key)
        return ZMainWidget::qwsEvent(e);
    // Of each press and release only the press acts.
    if (toggle != 2) {
        toggle = 2;
        return true;
    }
    toggle = 1;
    act(static_cast<QWSKeyEvent *>(e)->simpleData.keycode);
    return true;
}

void My_Image::act(int keyCode)
{
    // Img has no soft keys: Escape always closes it, whatever the keys are set to. 0 is no
    // key's code (an unnamed key), and the code of every key not set up.
    if (keyCode == qwsKeyCode(Qt::Key_Escape))
        close();
    else if (keyCode == 0)
        return;
    else if (keyCode == keys[Up])
        MRight();
    else if (keyCode == keys[Down])
        MLeft();
    else if (keyCode == keys[Left])
        MLeft();
    else if (keyCode == keys[Right])
        MRight();
    else if (keyCode == keys[A])
        MyImageW(current);
    else if (keyCode == keys[B])
        MyImage(current);
    else if (keyCode == keys[C])
        close();
    else if (keyCode == keys[Enter]) {
        if (slideTimer->isActive())
            slideTimer->stop();
        else
            slideTimer->start(3000);
    }
}

void My_Image::dropMovie()
{
    if (!movie)
        return;
    movie->stop();
    movie->deleteLater();
    movie = nullptr;
}

void My_Image::MyImage(int i)
{
    step = 0;
    pictureLabel->clear();
    dropMovie();
    const QString path = folder + pictures.value(i);
    const LoadedPicture loaded = PictureLoader::load(path, 0, size());
    picture = QPixmap::fromImage(loaded.image);
    pictureLabel->setGeometry(loaded.placement.label);
    if (path.right(4).toLower() == QLatin1String(".gif") && !loaded.image.isNull()) {
        movie = new QMovie(path, QByteArray(), this);
        if (loaded.placement.picture != loaded.ownSize)
            movie->setScaledSize(loaded.placement.picture);
        pictureLabel->setMovie(movie);
        movie->start();
    } else {
        pictureLabel->setPixmap(picture);
    }
    pictureLabel->show();
}

void My_Image::MyImageW(int i)
{
    static const int angles[4] = {90, 180, 270, 360};
    const int angle = angles[step & 3];
    pictureLabel->clear();
    dropMovie();
    const LoadedPicture loaded = PictureLoader::load(folder + pictures.value(i), angle, size());
    picture = QPixmap::fromImage(loaded.image);
    pictureLabel->setGeometry(loaded.placement.label);
    // A full turn is the picture itself, pixel for pixel.
    turned = picture.transformed(QTransform().rotate(angle % 360));
    pictureLabel->setPixmap(turned);
    pictureLabel->show();
    step = (step + 1) % 4;
}

void My_Image::MRight()
{
    slideTimer->stop();
    qtime();
}

void My_Image::MLeft()
{
    slideTimer->stop();
    current = current > 0 ? current - 1 : int(pictures.size()) - 1;
    MyImage(current);
}

void My_Image::qtime()
{
    current = current + 1 < pictures.size() ? current + 1 : 0;
    MyImage(current);
}

int My_Image::isFile(const QString &name)
{
    return PictureFolder::isPictureName(name) ? 1 : 0;
}

void My_Image::showDialog(QString text)
{
    Notices::showDialog(this, text, Notices::EmptyTrash, "OK  ");
}

QString My_Image::iniRead(QString key)
{
    return Ini::read(key);
}
