// pellwick_icon_sizes: writes the application icon at the sizes of the hicolor icon theme.
//
//   pellwick_icon_sizes SOURCE.png OUTDIR
//
// OUTDIR/<n>x<n>/apps/pellwick.png for every size below. From 64 pixels up (the art's own
// size) whole divisors and multiples keep its pixels exactly; smaller sizes are averaged down.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pellwick_icon_sizes SOURCE.png OUTDIR\n");
        return 2;
    }
    const QImage source = QImageReader(QString::fromLocal8Bit(argv[1])).read();
    if (source.isNull() || source.width() != source.height()) {
        std::fprintf(stderr, "pellwick_icon_sizes: cannot read a square picture from %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Down to 64 pixels and up, whole divisors keep the art pixels; smaller sizes are averaged.
        const bool exact = size >= 64 && (source.width() % size == 0 || size % source.width() == 0);
        const QImage scaled = source.scaled(size, size, Qt::IgnoreAspectRatio,
                                            exact ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir) || !scaled.save(dir + QStringLiteral("/pellwick.png"))) {
            std::fprintf(stderr, "pellwick_icon_sizes: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
