#pragma once

#include "zmainwidget.h"

#include <QPixmap>
#include <QStringList>
#include <memory>

class GifMovie;
class PicturePreloader;
class QLabel;
class QTimer;

// The picture viewer's window: one picture of a folder on a black full screen, paged,
// turned and run as a slide show by the keys bound in the key setup window.
class My_Image : public ZMainWidget {
    Q_OBJECT
public:
    explicit My_Image(QWidget *parent = nullptr);
    ~My_Image() override;

    bool qwsEvent(QWSEvent *e) override;

    // True when no picture was found: the notice has been shown and the program ends.
    bool ended() const { return m_ended; }

    int currentIndex() const { return current; }
    int turnStep() const { return step; }
    const QStringList &pictureNames() const { return pictures; }
    const QString &folderPrefix() const { return folder; }
    QLabel *label() const { return pictureLabel; }
    QTimer *slideShowTimer() const { return slideTimer; }
    const QPixmap &shownPicture() const { return picture; }
    const QPixmap &turnedPicture() const { return turned; }
    GifMovie *movie() const { return m_movie; }
    const PicturePreloader *preloader() const { return m_ahead.get(); }

private slots:
    void MyImage(int i);
    void MyImageW(int i);
    void MLeft();
    void MRight();
    void qtime();
    int isFile(const QString &name);
    void showDialog(QString text);
    QString iniRead(QString key);

private:
    enum Binding { Up, Down, Left, Right, A, B, C, Enter, BindingCount };

    void act(int keyCode);
    void dropMovie();
    void cannotShow(const QString &path);

    int current = 0;
    int step = 0;
    int toggle = 2;
    int keys[BindingCount] = {};
    QStringList pictures;
    QString folder;
    QLabel *pictureLabel = nullptr;
    QTimer *slideTimer = nullptr;
    GifMovie *m_movie = nullptr;
    std::unique_ptr<PicturePreloader> m_ahead;
    QPixmap picture;
    QPixmap turned;
    bool m_ended = false;
};
