// Writes the application icon at the hicolor theme's sizes:
//   render_icons <logo.png or ""> <output-dir> <icon-name> <size>...
// gives <output-dir>/<size>x<size>/apps/<icon-name>.png for each size. Without a logo it draws
// a plain stand-in (a play sign on a rounded square), so packages always carry an icon.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage stand_in_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size / 16.0;
    const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0xeb));
    painter.drawRoundedRect(square, size / 5.0, size / 5.0);
    QPainterPath play;
    play.moveTo(size * 0.38, size * 0.28);
    play.lineTo(size * 0.38, size * 0.72);
    play.lineTo(size * 0.74, size * 0.50);
    play.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    return image;
}

// The logo fitted into a square, centred on a transparent ground if it is not square itself.
QImage icon_at(const QImage& logo, int size) {
    if (logo.isNull())
        return stand_in_icon(size);
    const QImage scaled = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <logo.png|\"\"> <output-dir> <icon-name> <size>...\n",
                     argv[0]);
        return 2;
    }
    const QString logo_path = QString::fromLocal8Bit(argv[1]);
    const QImage logo = logo_path.isEmpty() ? QImage() : QImage(logo_path);
    if (!logo_path.isEmpty() && logo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + QLatin1Char('/') + name + ".png");
        if (size <= 0 || !output.mkpath(folder) || !icon_at(logo, size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write the %s icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
