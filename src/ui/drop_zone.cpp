#include "ui/drop_zone.h"

#include "ui/text_labels.h"

#include <QColor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 48;

struct ShadowState {
    QColor color;
    qreal blur_radius;
    QPointF offset;
};

// At rest the shadow is fully transparent, so the zone looks flat; a hovering drag lights it.
const ShadowState kRestShadow{QColor(0, 0, 0, 0), 20, QPointF(0, 8)};
const ShadowState kActiveShadow{QColor(95, 132, 255, 110), 28, QPointF(0, 10)};

// Only the size (and boldness) is set, so the family and the rest follow the application font.
QFont sized_font(int point_size, bool bold) {
    QFont font;
    font.setPointSize(point_size);
    if (bold) {
        font.setBold(true);
    }
    return font;
}

QLabel* centred_text_label(QWidget* parent, const QString& object_name, const QFont& font) {
    auto* label = new WrappingLabel(QString(), parent);
    label->setObjectName(object_name);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    // Expanding, so that the centred layout gives the text the zone's width instead of the
    // narrow width a word-wrapped label asks for.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

DropZone::DropZone(const QString& text, const QString& icon_path, QWidget* parent)
    : QFrame(parent) {
    setAcceptDrops(true);
    setObjectName(QStringLiteral("dropZone"));
    setMinimumHeight(120);
    setCursor(Qt::PointingHandCursor);
    setProperty("dragActive", false);

    _shadow = new QGraphicsDropShadowEffect(this);
    _apply_shadow_state(false);
    setGraphicsEffect(_shadow);

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(8);
    layout->setContentsMargins(16, 16, 16, 16);

    icon_label = new QLabel(this);
    icon_label->setAlignment(Qt::AlignCenter);
    icon_label->setObjectName(QStringLiteral("dropIcon"));
    // In the layout first: shown while it has no parent, the label would be a window of its own.
    layout->addWidget(icon_label);
    _set_icon(icon_path);

    title_label = centred_text_label(this, QStringLiteral("dropTitle"), sized_font(11, true));
    subtitle_label = centred_text_label(this, QStringLiteral("dropSubtitle"), sized_font(9, false));
    layout->addWidget(title_label);
    layout->addWidget(subtitle_label);

    update_text(text);
}

void DropZone::update_text(const QString& text) {
    const qsizetype line_feed = text.indexOf(QLatin1Char('\n'));
    title_label->setText(text.left(line_feed).trimmed());
    _subtitle =
        line_feed < 0 ? std::nullopt : std::optional<QString>(text.mid(line_feed + 1).trimmed());
    if (!_busy) {
        _show_subtitle(_subtitle);
    }
}

void DropZone::set_busy(const QString& busy_text) {
    _busy = !busy_text.isEmpty();
    _show_subtitle(_busy ? std::optional<QString>(busy_text) : _subtitle);
    setCursor(_busy ? Qt::BusyCursor : Qt::PointingHandCursor);
    setProperty("busy", _busy);
}

void DropZone::_show_subtitle(const std::optional<QString>& text) {
    subtitle_label->setText(text.value_or(QString()));
    subtitle_label->setVisible(text.has_value());
}

QImage DropZone::read_icon(const QString& icon_path) {
    // Resource paths are read as they are; a file path only when something is there.
    if (!icon_path.startsWith(QStringLiteral(":/")) && !QFileInfo::exists(icon_path))
        return {};
    const QImage image = QImageReader(icon_path).read();
    return image.isNull()
               ? image
               : image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void DropZone::_set_icon(const QString& icon_path) {
    _show_icon(read_icon(icon_path));
}

void DropZone::_show_icon(const QImage& icon) {
    icon_label->setPixmap(QPixmap::fromImage(icon));
    icon_label->setVisible(!icon.isNull());
}

void DropZone::_set_drag_active(bool active) {
    if (property("dragActive").toBool() == active) {
        return;
    }
    setProperty("dragActive", active);
    _apply_shadow_state(active);
    // Style-sheet rules on [dragActive="true"] are matched at polish time only.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void DropZone::_apply_shadow_state(bool active) {
    const ShadowState& state = active ? kActiveShadow : kRestShadow;
    _shadow->setColor(state.color);
    _shadow->setBlurRadius(state.blur_radius);
    _shadow->setOffset(state.offset);
    // The shadow at rest cannot be seen; drawing the zone through the effect would still cost a
    // blur at every repaint.
    _shadow->setEnabled(active);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _set_drag_active(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    _set_drag_active(false);
    QFrame::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime->hasUrls()) {
        _set_drag_active(false);
        return;
    }
    event->acceptProposedAction();
    _set_drag_active(false);
    // Checking what the items are belongs to the window. A URL list that holds no valid URL
    // reads like a non-local URL: an empty path.
    const QList<QUrl> urls = mime->urls();
    if (urls.size() <= 1) {
        emit file_dropped(urls.value(0).toLocalFile());
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    emit files_dropped(paths);
}
