#include "my_image.h"

#include "gifmovie.h"
#include "notices.h"
#include "picturefolder.h"
#include "pictureloader.h"
#include "picturepreloader.h"
#include "qwsevent.h"
#include "settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTransform>

My_Image::My_Image(QWidget *parent) : ZMainWidget(parent)
{
    setGeometry(0, 0, 240, 320);
    const Ini::Snapshot system;
    const QString path = system.value(QStringLiteral("ImgFile"));
    static const char *const names[BindingCount]
        = {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_A", "Key_B", "Key_C", "Key_Enter"};
    for (int k = 0; k < BindingCount; ++k)
        keys[k] = system.value(QString::fromLatin1(names[k])).toInt();

    slideTimer = new QTimer(this);
    connect(slideTimer, &QTimer::timeout, this, &My_Image::qtime);

    const PictureFolder found(path);
    pictures = found.pictures();
    current = found.current();
    folder = found.folder();

    if (!pictures.isEmpty()) {
        const QString prefix = folder;
        const QStringList names = pictures;
        const QSize window = size();
        m_ahead = std::make_unique<PicturePreloader>([prefix, names, window](int i) {
            return PictureLoader::load(prefix + names.value(i), 0, window);
        });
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

My_Image::~My_Image() = default;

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
    delete m_movie;
    m_movie = nullptr;
}

// A picture that cannot be decoded is said so, not shown as a black screen; a slide show
// waits for the notice and goes on.
void My_Image::cannotShow(const QString &path)
{
    const bool sliding = slideTimer->isActive();
    slideTimer->stop();
    showDialog(CN("Cannot show the picture") + path);
    if (sliding)
        slideTimer->start(3000);
}

void My_Image::MyImage(int i)
{
    step = 0;
    pictureLabel->clear();
    dropMovie();
    const QString path = folder + pictures.value(i);
    const LoadedPicture loaded = m_ahead->take(i);
    picture = QPixmap::fromImage(loaded.image);
    pictureLabel->setGeometry(loaded.placement.label);
    pictureLabel->setPixmap(picture);
    pictureLabel->show();
    // The neighbours are decoded meanwhile, the next first.
    const int count = int(pictures.size());
    QList<int> ahead;
    for (int n : {(i + 1) % count, (i + count - 1) % count}) {
        if (n != i && !ahead.contains(n))
            ahead.append(n);
    }
    m_ahead->keepAhead(ahead);
    if (loaded.image.isNull()) {
        cannotShow(path);
        return;
    }
    if (loaded.animated)
        m_movie = new GifMovie(path, loaded.placement.picture, pictureLabel, this);
}

void My_Image::MyImageW(int i)
{
    static const int angles[4] = {90, 180, 270, 360};
    const int angle = angles[step & 3];
    pictureLabel->clear();
    dropMovie();
    const QString path = folder + pictures.value(i);
    const LoadedPicture loaded = PictureLoader::load(path, angle, size());
    picture = QPixmap::fromImage(loaded.image);
    pictureLabel->setGeometry(loaded.placement.label);
    // A full turn is the picture itself, pixel for pixel.
    turned = picture.transformed(QTransform().rotate(angle % 360));
    pictureLabel->setPixmap(turned);
    pictureLabel->show();
    step = (step + 1) % 4;
    if (loaded.image.isNull())
        cannotShow(path);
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
