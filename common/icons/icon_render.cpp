#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>

// icon_render OUTDIR SIZES FILE.svg...: draws each drawing at each size (SIZES is "16,20,32")
// into OUTDIR/<size>/<name>, at build time, so that the programs show the icons without
// parsing SVG (nor linking the SVG library) when they start. A file holds the bare pixels,
// size × size of them, premultiplied RGBA bytes row by row: a program takes them as they are,
// where decoding an image file would cost it more than the drawing did (Qt's image reader
// first looks through its format plugins). A drawing that cannot be read fails the build.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: icon_render OUTDIR SIZES FILE.svg...\n");
        return 2;
    }
    const QString out = args.at(1);
    QList<int> sizes;
    for (const QString &s : args.at(2).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = s.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "icon_render: bad size %s\n", qPrintable(s));
            return 2;
        }
        sizes << size;
    }
    for (int i = 3; i < args.size(); ++i) {
        const QString svgPath = args.at(i);
        QSvgRenderer svg(svgPath);
        if (!svg.isValid()) {
            std::fprintf(stderr, "icon_render: cannot read %s\n", qPrintable(svgPath));
            return 1;
        }
        for (int size : sizes) {
            const QString dir = out + QLatin1Char('/') + QString::number(size);
            const QString file = dir + QLatin1Char('/') + QFileInfo(svgPath).completeBaseName();
            // As a pixmap of the raster platforms holds it: premultiplied, transparent first.
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                svg.render(&p);
            }
            image.convertTo(QImage::Format_RGBA8888_Premultiplied);
            QSaveFile f(file);
            const auto bytes = qsizetype(image.sizeInBytes());
            if (!QDir().mkpath(dir) || image.bytesPerLine() != size * 4
                || !f.open(QIODevice::WriteOnly)
                || f.write(reinterpret_cast<const char *>(image.constBits()), bytes) != bytes
                || !f.flush() || !f.commit()) {
                std::fprintf(stderr, "icon_render: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
