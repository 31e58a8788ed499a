#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

#include <optional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QGraphicsDropShadowEffect;
class QImage;
class QLabel;

// The frame onto which the user drops an input file. It shows an icon, a title and a subtitle,
// glows while a drag with URLs hovers over it and reports the dropped items' local paths.
// The style sheet finds it by its object names and by the dynamic property "dragActive".
class DropZone : public QFrame {
    Q_OBJECT

public:
    // `text`: the title, optionally followed by a line feed and the subtitle (see update_text).
    // `icon_path`: a file path or a Qt resource path (":/..."); empty for no icon.
    explicit DropZone(const QString& text, const QString& icon_path = QString(),
                      QWidget* parent = nullptr);

    void update_text(const QString& text);
    // While a dropped file is being read: `busy_text` in place of the subtitle and a busy
    // cursor; an empty text ends it. Drops are still taken meanwhile.
    void set_busy(const QString& busy_text);

    // The icon at `icon_path` at the size the zone shows it; a null image when there is none
    // or it is not a picture. Safe on any thread.
    static QImage read_icon(const QString& icon_path);
    void _set_icon(const QString& icon_path);
    // Shows `icon` (from read_icon); hides the icon when it is null.
    void _show_icon(const QImage& icon);
    void _set_drag_active(bool active);

    QLabel* icon_label = nullptr;
    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr;

signals:
    // The local path of a drop of one URL; empty when that URL is not a local file.
    void file_dropped(const QString& path);
    // The local paths of a drop of several URLs, in the drop's order; the URLs that are not
    // local files are left out.
    void files_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _apply_shadow_state(bool active);
    void _show_subtitle(const std::optional<QString>& text);

    QGraphicsDropShadowEffect* _shadow = nullptr;
    // The subtitle update_text gave (none: the text had one line), shown when not busy.
    std::optional<QString> _subtitle;
    bool _busy = false;
};
