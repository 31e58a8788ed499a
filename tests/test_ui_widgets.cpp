/*
 * Checks the drop zone, the compact card, the wheel guard, the message boxes, the work deferred to
 * a first paint and the number and path texts, each on its own and without the main window. Qt
 * Test runs a slot ending in _data first to fill a table, then runs the slot of the same name once
 * per row, which reads its row with QFETCH. Input is made of Qt events built by the test and sent
 * through the application or handed straight to an event filter; results are read back from
 * widgets, properties and signal spies. The application font is shared by the whole process, so
 * the test that changes it sets the old one again.
 */
#include "ui/after_first_paint.h"
#include "ui/compact_card.h"
#include "ui/dialogs.h"
#include "ui/drop_zone.h"
#include "ui/number_text.h"
#include "ui/wheel_guard.h"
#include "utils/translations.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

namespace {

// Counts the events of one type that reach a watched object.
class EventCounter : public QObject {
public:
    // The filter sees an event before the watched object does. The counter may go before or after
    // that object, since QObject forgets a destroyed filter by itself.
    EventCounter(QObject* watched, QEvent::Type type) : type_(type) {
        watched->installEventFilter(this);
    }
    // Runs from construction on and is not reset, so a test builds the counter after the events it
    // does not want counted have been delivered.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            ++count;
        }
        // False lets the event go on to the watched widget. Returning true would swallow it and
        // change the very behaviour the test measures.
        return false;
    }

private:
    QEvent::Type type_;
};

// Gives null when the zone has no effect or one of another class. drop_zone_starts_at_rest checks
// for that; the other tests use the result directly.
QGraphicsDropShadowEffect* shadow_of(DropZone& zone) {
    return qobject_cast<QGraphicsDropShadowEffect*>(zone.graphicsEffect());
}

// An empty argument leaves its format out of the mime data altogether, so a row can offer URLs
// without text or text without URLs. The caller owns the result and has to keep it as long as the
// drag events that point to it.
std::unique_ptr<QMimeData> mime_with(const QList<QUrl>& urls, const QString& text) {
    auto mime = std::make_unique<QMimeData>();
    if (!urls.isEmpty()) {
        mime->setUrls(urls);
    }
    if (!text.isEmpty()) {
        mime->setText(text);
    }
    return mime;
}

// One notch of an ordinary mouse wheel: the angle is counted in eighths of a degree, so 120 is 15
// degrees. The positive sign turns it away from the user, which raises a spin box by one step.
QWheelEvent wheel_up() {
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
}

// The lines `text` takes in the application's font at `width` pixels, word-wrapped as a
// message box wraps it.
QStringList wrapped_lines(const QString& text, int width) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // A line needs its width before the next one is created, because the width decides where the
    // next line starts. createLine returns an invalid line once the text is used up, which ends
    // the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A wrapped line still holds the blank it was broken at. Trimming removes it, so a check
        // on the end of a line sees the last visible character.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The image format follows from the suffix of the name. A failed save gives an empty string, which
// the caller has to check before it uses the path.
QString write_image(const QString& dir, const QString& name, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString path = dir + QLatin1Char('/') + name;
    return image.save(path) ? path : QString();
}

} // namespace

class TestUiWidgets : public QObject {
    Q_OBJECT

private slots:
    // Pins the resting state that a zone returns to after a drag: a transparent shadow with blur
    // 20 and offset (0, 8), the same numbers that leaving_turns_the_glow_off expects at its end.
    void drop_zone_starts_at_rest() {
        DropZone zone(QStringLiteral("Title\nSub"));
        QCOMPARE(zone.parent(), nullptr);
        QCOMPARE(zone.objectName(), QStringLiteral("dropZone"));
        QVERIFY(zone.acceptDrops());
        QCOMPARE(zone.minimumHeight(), 120);
        QCOMPARE(zone.cursor().shape(), Qt::PointingHandCursor);
        // The property has to exist with the value false. One that was not set would read as an
        // invalid QVariant and fail here, though it would pass as false through toBool().
        QCOMPARE(zone.property("dragActive"), QVariant(false));
        QGraphicsDropShadowEffect* shadow = shadow_of(zone);
        QVERIFY(shadow != nullptr);
        // As a child of the zone, the effect is destroyed together with it.
        QCOMPARE(shadow->parent(), &zone);
        // Alpha 0 makes the shadow invisible while the effect stays installed. The glow comes from
        // changing this colour, not from adding or removing an effect.
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 0));
        QCOMPARE(shadow->blurRadius(), 20.0);
        QCOMPARE(shadow->offset(), QPointF(0, 8));

        auto* layout = qobject_cast<QVBoxLayout*>(zone.layout());
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->spacing(), 8);
        QCOMPARE(layout->contentsMargins(), QMargins(16, 16, 16, 16));
        QCOMPARE(layout->alignment(), Qt::AlignCenter);
        // indexOf gives -1 for a widget outside the layout, so these three lines check that the
        // labels belong to it as well as their order from top to bottom.
        QCOMPARE(layout->indexOf(zone.icon_label), 0);
        QCOMPARE(layout->indexOf(zone.title_label), 1);
        QCOMPARE(layout->indexOf(zone.subtitle_label), 2);
        QCOMPARE(zone.icon_label->objectName(), QStringLiteral("dropIcon"));
        QCOMPARE(zone.title_label->objectName(), QStringLiteral("dropTitle"));
        QCOMPARE(zone.subtitle_label->objectName(), QStringLiteral("dropSubtitle"));
        QVERIFY(zone.title_label->wordWrap());
        QVERIFY(zone.subtitle_label->wordWrap());
        QCOMPARE(zone.title_label->alignment(), Qt::AlignCenter);
        QCOMPARE(zone.subtitle_label->alignment(), Qt::AlignCenter);
    }

    // The labels fix size and weight only; the family keeps following the application font.
    void text_fonts_follow_the_application_family() {
        const QFont saved = QApplication::font();
        // Size 7 is none of the expected sizes 11, 9 and 10, so a label that simply took over the
        // application's size would fail. The font is set before the widgets are built, so they
        // start out with it.
        QFont app_font(QStringLiteral("DejaVu Serif"), 7);
        QApplication::setFont(app_font);
        DropZone zone(QStringLiteral("Title\nSub"));
        CompactCard card(QStringLiteral("Card"));
        // The header label is found by its object name, the one card_structure also checks, so
        // renaming it breaks both tests.
        auto* header = card.findChild<QLabel*>(QStringLiteral("compactCardTitle"));
        QVERIFY(header != nullptr);
        struct Expected {
            QLabel* label;
            int points;
            bool bold;
        };
        for (const Expected& expected :
             {Expected{zone.title_label, 11, true}, Expected{zone.subtitle_label, 9, false},
              Expected{header, 10, true}}) {
            const QFont font = expected.label->font();
            QCOMPARE(font.pointSize(), expected.points);
            QCOMPARE(font.bold(), expected.bold);
            // family() names the family that was asked for, not the one the system found, so this
            // holds on a machine without DejaVu Serif too.
            QCOMPARE(font.family(), app_font.family());
        }
        // The font belongs to the process, not to this test: the wrapping test further down
        // measures its lines with QApplication::font().
        QApplication::setFont(saved);
    }

    void drags_and_drops_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("emitted"); // file_dropped's paths, one per signal
        QTest::addColumn<QStringList>("several"); // files_dropped's paths; empty: not emitted

        const QUrl first = QUrl::fromLocalFile(QStringLiteral("/videos/first clip.mp4"));
        const QUrl second = QUrl::fromLocalFile(QStringLiteral("/videos/second.mkv"));
        // QUrl::toLocalFile() gives an empty string for a URL that is not a file, which is where
        // the empty path in the single remote row comes from.
        const QUrl remote(QStringLiteral("https://example.org/c.mp4"));
        QTest::newRow("one local file") << QList<QUrl>{first} << QString() << true
                                        << QStringList{"/videos/first clip.mp4"} << QStringList{};
        QTest::newRow("several files: every local one")
            << QList<QUrl>{first, second, remote} << QString() << true << QStringList{}
            << QStringList{"/videos/first clip.mp4", "/videos/second.mkv"};
        // Two URLs arrive but one local path remains, and files_dropped still carries it. The
        // number of URLs dropped picks the signal, not the number of local files among them.
        QTest::newRow("several, a non-local one first: left out")
            << QList<QUrl>{remote, first} << QString() << true << QStringList{}
            << QStringList{"/videos/first clip.mp4"};
        // The expected list holds one empty string, which means one file_dropped signal with an
        // empty path. An empty list would mean no signal at all, as in the row below.
        QTest::newRow("one non-local URL: empty path")
            << QList<QUrl>{remote} << QString() << true << QStringList{QString()} << QStringList{};
        QTest::newRow("text without URLs is refused")
            << QList<QUrl>{} << QStringLiteral("/videos/first clip.mp4") << false << QStringList{}
            << QStringList{};
    }
    // Sends one zone the enter, move and drop of a whole drag in their natural order, and checks
    // after the enter and the drop that the property and the glow agree.
    void drags_and_drops() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, several);

        DropZone zone(QStringLiteral("Drop"));
        QSignalSpy dropped(&zone, &DropZone::file_dropped);
        QSignalSpy dropped_several(&zone, &DropZone::files_dropped);
        // Declared before the three events, which hold a plain pointer to it, so it outlives them.
        const auto mime = mime_with(urls, text);
        const QPointF centre(10, 10);

        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QCOMPARE(zone.property("dragActive").toBool(), accepted);
        // The glow shows at alpha 110 for an accepted drag. After a refused one the shadow keeps
        // the alpha 0 it has at rest.
        QCOMPARE(shadow_of(zone)->color().alpha(), accepted ? 110 : 0);

        QDragMoveEvent move(centre.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&zone, &move);
        QCOMPARE(move.isAccepted(), accepted);

        // The drop is sent in the refused case as well, where neither signal may come and the zone
        // still has to end at rest.
        QDropEvent drop(centre, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &drop);
        QCOMPARE(zone.property("dragActive"), QVariant(false));
        QCOMPARE(shadow_of(zone)->color(), QColor(0, 0, 0, 0));
        QStringList paths;
        // Collects one entry per emission, so a signal sent twice makes the list too long instead
        // of passing unnoticed.
        for (const QList<QVariant>& arguments : dropped) {
            paths << arguments.at(0).toString();
        }
        QCOMPARE(paths, emitted);
        QCOMPARE(dropped_several.count(), several.isEmpty() ? 0 : 1);
        // The guard is needed because first() may not be called on a spy that recorded nothing.
        if (!several.isEmpty())
            QCOMPARE(dropped_several.first().at(0).toStringList(), several);
    }

    void leaving_turns_the_glow_off() {
        DropZone zone(QStringLiteral("Drop"));
        const auto mime = mime_with({QUrl::fromLocalFile(QStringLiteral("/a.mp4"))}, QString());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
        // Fetched once and used on both sides of the leave event: the zone changes its one effect
        // in place, so the pointer stays good.
        QGraphicsDropShadowEffect* shadow = shadow_of(zone);
        QCOMPARE(shadow->color(), QColor(95, 132, 255, 110));
        QCOMPARE(shadow->blurRadius(), 28.0);
        QCOMPARE(shadow->offset(), QPointF(0, 10));

        QDragLeaveEvent leave;
        QApplication::sendEvent(&zone, &leave);
        QCOMPARE(zone.property("dragActive"), QVariant(false));
        QCOMPARE(shadow->color(), QColor(0, 0, 0, 0));
        QCOMPARE(shadow->blurRadius(), 20.0);
        QCOMPARE(shadow->offset(), QPointF(0, 8));
    }

    // A style-sheet rule on the property takes effect at once; setting the value it already
    // holds touches nothing, not even a repaint.
    void drag_state_restyles_once() {
        QWidget host;
        // The selector compares the property with the text "true". Qt does not look at such
        // selectors again when a property changes, so the zone has to have its style worked out
        // anew for the second rule to show.
        host.setStyleSheet(QStringLiteral("#dropZone { background: rgb(10, 10, 10); }"
                                          "#dropZone[dragActive=\"true\"] { background: "
                                          "rgb(200, 20, 20); }"));
        auto* layout = new QVBoxLayout(&host);
        // Made with new and left without a delete, because adding it to the layout makes the host
        // its parent and owner.
        auto* zone = new DropZone(QStringLiteral("Drop"));
        layout->addWidget(zone);
        host.resize(300, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Three pixels in from the corner lies within the layout's margin of 16, so no label
        // covers the background colour there.
        const QPoint corner(3, 3);
        QCOMPARE(zone->grab().toImage().pixelColor(corner), QColor(10, 10, 10));

        zone->_set_drag_active(true);
        QCOMPARE(zone->grab().toImage().pixelColor(corner), QColor(200, 20, 20));
        // Delivers the repaint that the change above has queued. Left in the queue, it would be
        // counted below as a paint caused by the repeated call.
        QCoreApplication::processEvents();

        EventCounter paints(zone, QEvent::Paint);
        QSignalSpy colour_changes(shadow_of(*zone), &QGraphicsDropShadowEffect::colorChanged);
        zone->_set_drag_active(true);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        QCOMPARE(colour_changes.count(), 0);

        // The counterpart to the repeated call: a real change of state alters the shadow's colour
        // exactly once.
        zone->_set_drag_active(false);
        QCOMPARE(colour_changes.count(), 1);
        QCOMPARE(zone->grab().toImage().pixelColor(corner), QColor(10, 10, 10));
    }

    void splits_title_and_subtitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("subtitle_shown");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one line") << "  Only a title "
                                  << "Only a title" << false << "";
        // The line feed alone makes the subtitle label appear, even with nothing after it. Without
        // a line feed, as in the row above, the label is hidden.
        QTest::newRow("ends in a line feed") << "Title\n"
                                             << "Title" << true << "";
        QTest::newRow("two lines") << "Title \n Drop it here "
                                   << "Title" << true << "Drop it here";
        // The text is split at the first line feed only. Each part loses the blanks at its outer
        // ends, while those around the second line feed stay: "Second  \n  Third".
        QTest::newRow("three padded lines") << "  First  \n  Second  \n  Third  "
                                            << "First" << true << "Second  \n  Third";
    }
    void splits_title_and_subtitle() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(bool, subtitle_shown);
        QFETCH(QString, subtitle);
        // Starts with both labels filled, so text left over from before the update would show up
        // in a row that expects an empty subtitle.
        DropZone zone(QStringLiteral("Before\nsubtitle before"));
        zone.update_text(text);
        QCOMPARE(zone.title_label->text(), title);
        // isHidden() is asked instead of isVisible(), because the zone itself is not shown and
        // every label in it would count as invisible.
        QCOMPARE(!zone.subtitle_label->isHidden(), subtitle_shown);
        QCOMPARE(zone.subtitle_label->text(), subtitle);
    }

    void shows_or_hides_the_icon_data() {
        QTest::addColumn<QString>("name");  // a file the test writes, or a path as is
        QTest::addColumn<QSize>("written"); // size of the written image; empty: none
        QTest::addColumn<QSize>("shown");   // empty: the icon label is hidden
        QTest::newRow("empty path") << "" << QSize() << QSize();
        QTest::newRow("missing file") << "missing.png" << QSize() << QSize();
        QTest::newRow("not an image") << "notes.png" << QSize() << QSize();
        // The picture is fitted into a square of 48 pixels: 96 by 48 is halved to 48 by 24, so the
        // longer side fills the square.
        QTest::newRow("wide picture keeps its ratio")
            << "wide.png" << QSize(96, 48) << QSize(48, 24);
        // Scaling works upwards too: 24 by 24 is doubled to 48 by 48.
        QTest::newRow("small picture grows to fit")
            << "small.png" << QSize(24, 24) << QSize(48, 48);
        // The test writes a drawing of 200 by 100, a ratio of two to one, which gives 48 by 24 in
        // the square.
        QTest::newRow("svg drawing") << "mark.svg" << QSize() << QSize(48, 24);
        QTest::newRow("qt resource")
            << ":/qt-project.org/qmessagebox/images/qtlogo-64.png" << QSize() << QSize(48, 48);
    }
    void shows_or_hides_the_icon() {
        QFETCH(QString, name);
        QFETCH(QSize, written);
        QFETCH(QSize, shown);
        QTemporaryDir dir;
        QString path = name;
        // An empty path and a path into Qt's resources, which starts with a colon, reach the zone
        // unchanged. Other names are placed in the temporary folder.
        if (!name.isEmpty() && !name.startsWith(QLatin1Char(':'))) {
            path = dir.filePath(name);
        }
        // A default QSize is -1 by -1 and so not valid. The same check on `shown` below decides
        // whether an icon is expected.
        if (written.isValid()) {
            QVERIFY(!write_image(dir.path(), name, written).isEmpty());
        } else if (name == QLatin1String("notes.png")) {
            // The suffix promises a picture but the contents are plain text, so the zone has to
            // hide the label when the file cannot be decoded, not just when it is absent.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("plain words, no picture");
        } else if (name.endsWith(QLatin1String(".svg"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                       "<rect width='200' height='100' fill='#5f84ff'/></svg>");
        }
        // The files written above were closed, and with that flushed, at the end of their blocks,
        // so the zone reads them complete.
        DropZone zone(QStringLiteral("Drop"), path);
        QCOMPARE(!zone.icon_label->isHidden(), shown.isValid());
        if (shown.isValid()) {
            QCOMPARE(zone.icon_label->pixmap().size(), shown);
        }
    }

    void card_body_spacing_follows_its_layout_data() {
        QTest::addColumn<int>("layout_kind"); // 0 default, 1 grid, 2 horizontal box
        QTest::addColumn<int>("spacing");
        QTest::newRow("default vertical body") << 0 << 10;
        // The grid is the odd one out, with a spacing of 8 against 10 for both box layouts. The
        // margins are the same for all three.
        QTest::newRow("grid body") << 1 << 8;
        QTest::newRow("horizontal body") << 2 << 10;
    }
    void card_body_spacing_follows_its_layout() {
        QFETCH(int, layout_kind);
        QFETCH(int, spacing);
        // The second argument is a function that makes the body's layout, so its kind is settled
        // while the card is built. Left out, the body gets a vertical box.
        const std::unique_ptr<CompactCard> card =
            layout_kind == 0 ? std::make_unique<CompactCard>(QStringLiteral("Card"))
            : layout_kind == 1
                ? std::make_unique<CompactCard>(QStringLiteral("Card"),
                                                &CompactCard::make_layout<QGridLayout>)
                : std::make_unique<CompactCard>(QStringLiteral("Card"),
                                                &CompactCard::make_layout<QHBoxLayout>);
        QCOMPARE(card->body_layout->spacing(), spacing);
        QCOMPARE(card->body_layout->contentsMargins(), QMargins(12, 8, 12, 12));
        QCOMPARE(card->body_frame->layout(), card->body_layout);
        // body_as gives null when the layout is of another class, so it has to find a grid in the
        // grid row and nothing in the other two.
        QCOMPARE(layout_kind == 1, card->body_as<QGridLayout>() != nullptr);
    }

    void card_structure() {
        CompactCard card(QStringLiteral("Output folder"));
        QCOMPARE(card.objectName(), QStringLiteral("compactCard"));
        QCOMPARE(card.frameShape(), QFrame::NoFrame);
        QCOMPARE(card.body_frame->objectName(), QStringLiteral("compactCardBody"));
        QVERIFY(card.body_as<QVBoxLayout>() != nullptr);
        // The card's own layout adds no margin or gap. The inset of the contents comes from the
        // body's layout, whose margins the test above checks.
        auto* own = qobject_cast<QVBoxLayout*>(card.layout());
        QVERIFY(own != nullptr);
        QCOMPARE(own->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(own->spacing(), 0);
        QCOMPARE(own->count(), 2);
        auto* header = qobject_cast<QLabel*>(own->itemAt(0)->widget());
        QVERIFY(header != nullptr);
        QCOMPARE(header->objectName(), QStringLiteral("compactCardTitle"));
        QCOMPARE(header->text(), QStringLiteral("Output folder"));
        QCOMPARE(own->itemAt(1)->widget(), card.body_frame);
    }

    // The rows spell out the guard's rules: a combo box is blocked until its list is open, a
    // QSpinBox until it has the focus, and other classes pass. A widget marked to be blocked at
    // all times overrides these.
    void wheel_rules_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("popup_open");
        QTest::addColumn<QString>("always"); // "", "registered", "property", "unregistered"
        QTest::addColumn<bool>("blocked");
        QTest::newRow("closed combo box") << "combo" << false << false << "" << true;
        // Focus does not help a closed combo box, whereas it is what frees a spin box.
        QTest::newRow("focused closed combo box") << "combo" << true << false << "" << true;
        QTest::newRow("open combo box") << "combo" << false << true << "" << false;
        QTest::newRow("open combo box, registered")
            << "combo" << false << true << "registered" << true;
        QTest::newRow("unfocused spin box") << "spin" << false << false << "" << true;
        QTest::newRow("focused spin box") << "spin" << true << false << "" << false;
        QTest::newRow("focused spin box, registered")
            << "spin" << true << false << "registered" << true;
        QTest::newRow("focused spin box, property")
            << "spin" << true << false << "property" << true;
        QTest::newRow("focused spin box, unregistered again")
            << "spin" << true << false << "unregistered" << false;
        // QDoubleSpinBox and QSpinBox are siblings under QAbstractSpinBox, so a check for QSpinBox
        // does not match it.
        QTest::newRow("other spin-box class") << "double" << false << false << "" << false;
        QTest::newRow("line edit") << "line" << false << false << "" << false;
        // The property works on any class of widget, even one the guard would otherwise let pass.
        QTest::newRow("line edit, property") << "line" << false << false << "property" << true;
    }
    void wheel_rules() {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QFETCH(bool, popup_open);
        QFETCH(QString, always);
        QFETCH(bool, blocked);

        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        QWidget* widget = nullptr;
        if (kind == QLatin1String("combo")) {
            auto* combo = new QComboBox;
            combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
            widget = combo;
        } else if (kind == QLatin1String("spin")) {
            widget = new QSpinBox;
        } else if (kind == QLatin1String("double")) {
            widget = new QDoubleSpinBox;
        } else {
            widget = new QLineEdit;
        }
        layout->addWidget(widget);
        auto* elsewhere = new QLineEdit; // where the focus is when the widget has none
        layout->addWidget(elsewhere);
        WheelGuard guard;
        guard.install_on(widget);
        if (always == QLatin1String("property")) {
            widget->setProperty("blockWheelAlways", true);
        } else if (!always.isEmpty()) {
            // The unregistered row goes through here first and is then taken out again, so it
            // proves that removal brings back the ordinary focus rule.
            guard.register_always_block(widget);
            if (always == QLatin1String("unregistered")) {
                guard.unregister_always_block(widget);
            }
        }
        host.show();
        // Waits for an active window, not just a visible one, because a widget gets the keyboard
        // focus only inside the active window.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QWidget* focus_target = focused ? widget : elsewhere;
        focus_target->setFocus();
        QTRY_VERIFY(focus_target->hasFocus());
        if (popup_open) {
            // The cast relies on the table: the rows that ask for an open list are combo boxes.
            static_cast<QComboBox*>(widget)->showPopup();
            QTRY_VERIFY(static_cast<QComboBox*>(widget)->view()->isVisible());
        }

        QWheelEvent wheel = wheel_up();
        // Starts out accepted, so that an ignored event afterwards can only be the guard's work.
        wheel.accept();
        // The filter is called directly, so its answer can be read. True keeps the turn from the
        // widget, and the ignored mark that goes with it lets Qt offer the turn to the parent.
        QCOMPARE(guard.eventFilter(widget, &wheel), blocked);
        QCOMPARE(wheel.isAccepted(), !blocked);

        // Another type of event has to pass in every row, including those where the wheel is
        // blocked.
        QEvent other(QEvent::ToolTip);
        QVERIFY(!guard.eventFilter(widget, &other));
    }

    // A wheel turn from the window system over a guarded spin box: blocked, it leaves the value
    // and the focus alone and goes on to the parent, which keeps scrolling.
    void blocked_wheel_reaches_the_parent_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("parent_wheels");
        // The blocked turn leaves the value at 5 and reaches the host once.
        QTest::newRow("unfocused") << false << 5 << 1;
        // The focused box takes the turn itself: one step up makes 5 into 6, and the host sees no
        // wheel event.
        QTest::newRow("focused") << true << 6 << 0;
    }
    void blocked_wheel_reaches_the_parent() {
        QFETCH(bool, focused);
        QFETCH(int, value);
        QFETCH(int, parent_wheels);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* spin = new QSpinBox;
        spin->setValue(5);
        layout->addWidget(spin);
        auto* elsewhere = new QLineEdit;
        layout->addWidget(elsewhere);
        WheelGuard guard;
        guard.install_on(spin);
        EventCounter parent_wheel(&host, QEvent::Wheel);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // The cast is needed because the two branches are pointers to different classes, and the
        // conditional operator does not look for a common base by itself.
        QWidget* focus_target = focused ? static_cast<QWidget*>(spin) : elsewhere;
        focus_target->setFocus();
        QTRY_VERIFY(focus_target->hasFocus());
        // As from the window system: only such wheel events travel on to the parents.
        QWheelEvent wheel = wheel_up();
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Calls notify() directly, since QApplication::sendEvent() would clear the spontaneous
        // mark set on the line above.
        QApplication::instance()->notify(spin, &wheel);
        QCOMPARE(spin->value(), value);
        QCOMPARE(parent_wheel.count, parent_wheels);
        // A wheel turn can give a widget the focus under some focus policies, so an unfocused box
        // has to be without it afterwards too.
        QCOMPARE(spin->hasFocus(), focused);
    }

    void drive_letters_are_joined_data() {
        // U+2060 is the word joiner: it has no width and forbids a line break where it stands. It
        // goes between the drive's colon and the slash or backslash.
        const QString joiner(QChar(0x2060));
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("joined");
        QTest::newRow("backslash") << "Cannot write C:\\Users\\x"
                                   << "Cannot write C:" + joiner + "\\Users\\x";
        QTest::newRow("slash, lower case") << "(d:/v)"
                                           << "(d:" + joiner + "/v)";
        QTest::newRow("two paths") << "C:\\a D:\\b"
                                   << "C:" + joiner + "\\a D:" + joiner + "\\b";
        // The letter before the colon ends a longer word, so it is not taken for a drive. A blank,
        // a bracket or the start of the text before the letter does make it one.
        QTest::newRow("word's end") << "Note:\\a"
                                    << "Note:\\a";
        // With no slash or backslash after the colon there is no path to keep together, and the
        // text stays as it is.
        QTest::newRow("no separator") << "Disk C: is full"
                                      << "Disk C: is full";
        QTest::newRow("Unix path") << "/home/a/b.mp4"
                                   << "/home/a/b.mp4";
    }

    void drive_letters_are_joined() {
        QFETCH(QString, text);
        QFETCH(QString, joined);
        QCOMPARE(with_drives_joined(text), joined);
    }

    void a_long_path_never_wraps_after_its_drive_data() {
        QTest::addColumn<QString>("text");
        const QString folder =
            QStringLiteral("\\Users\\someone\\Videos\\Holidays_2026_Brittany_and_Normandy");
        QTest::newRow("English") << "The output file could not be written: C:" + folder +
                                        "\\clip.mp4";
        QTest::newRow("French") << QString::fromUtf8(
                                       "Le fichier de sortie n’a pas pu être écrit : C:") +
                                       folder + "\\clip.mp4";
    }

    void a_long_path_never_wraps_after_its_drive() {
        QFETCH(QString, text);
        const QString shown = with_drives_joined(text);
        // Half of the text's width on one line cannot hold it all, so wrapping is forced in
        // whatever font the machine has.
        const int width = QFontMetrics(QApplication::font()).horizontalAdvance(text) / 2;
        const QStringList lines = wrapped_lines(shown, width);
        // Makes sure the text did wrap. On a single line the loop below would have nothing to find
        // and prove nothing.
        QVERIFY2(lines.size() > 1, qPrintable(lines.join('|')));
        for (const QString& line : lines)
            QVERIFY2(!line.endsWith(QStringLiteral("C:")), qPrintable(lines.join('|')));
    }

    // The window words sizes and decimals in its own language; the tests of the engine's
    // formatters hold the edges of the units.
    void numbers_follow_the_language_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Puts the expected text into the row's name as well, so rows that share a language and
        // kind can be told apart in the output.
        const auto row = [](const char* language, const char* kind, double value,
                            const char* text) {
            QTest::addRow("%s %s %s", language, kind, text) << language << kind << value << text;
        };
        row("en", "size", 0, "0.00 B");
        row("en", "size", 1536, "1.50 KB");
        // Sizes count in steps of 1024: 32697600 / 1048576 is 31.183, shown as 31.18.
        row("en", "size", 32697600, "31.18 MB");
        row("fr", "size", 0, "0,00 o");
        row("fr", "size", 1536, "1,50 Ko");
        // One byte short of a megabyte: 1048575 / 1024 is 1023.999, which rounds to 1024,00 but
        // stays in Ko, because the unit is chosen before the rounding.
        row("fr", "size", 1048575, "1024,00 Ko");
        row("fr", "size", 32697600, "31,18 Mo");
        row("fr", "size", 3.5 * 1024 * 1024 * 1024, "3,50 Go");
        row("fr", "size", 1024.0 * 1024 * 1024 * 1024, "1,00 To");
        // Bitrates count in steps of 1000, unlike sizes: 4567000 / 1000000 is 4.567, shown as
        // 4.57. Below a million the value is in whole kbps, as 128000 gives 128.
        row("en", "bitrate", 4567000, "4.57 Mbps");
        row("fr", "bitrate", 4567000, "4,57 Mbps");
        row("fr", "bitrate", 128000, "128 kbps");
        row("en", "decimal", 0.825, "0.82"); // 0.825 is just below in binary
        row("fr", "decimal", 29.97, "29,97");
    }
    void numbers_follow_the_language() {
        QFETCH(QString, language);
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, text);
        const TranslationManager tr(language);
        if (kind == "size")
            QCOMPARE(size_text(tr, value), text);
        else if (kind == "bitrate")
            QCOMPARE(bitrate_text(tr, value), text);
        else
            QCOMPARE(decimal_text(tr, value, 2), text);
    }

    // Escape leaves every box a keyboard user meets, with the answer that changes nothing.
    void escape_leaves_a_box_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("escape");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("buttons");
        // Two actions are passed and three buttons appear, so the box adds one of its own. Escape
        // answers -1, which is the index of no action.
        QTest::newRow("information with actions") << "information" << -1 << -1 << 3;
        // Escape is tied to the third answer, index 2, and returns it. The listed answers are then
        // enough and no button is added.
        QTest::newRow("question, a listed answer") << "choose" << 2 << 2 << 3;
        QTest::newRow("question, no listed answer") << "choose" << -1 << -1 << 4; // and Cancel
    }
    void escape_leaves_a_box() {
        QFETCH(QString, kind);
        QFETCH(int, escape);
        QFETCH(int, answer);
        QFETCH(int, buttons);
        QWidget parent;
        int shown_buttons = 0;
        // Set before the box opens, because the call that opens it does not return until it is
        // closed. The box runs an event loop of its own, and the timer fires inside that.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Counted before Escape is pressed, while the box is still open. If no box was found
            // the count stays 0 and the comparison below fails.
            shown_buttons = int(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Escape);
        });
        bool stuck = false; // a box that Escape does not close is closed after a while
        QTimer::singleShot(2000, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                stuck = true;
                box->done(0);
            }
        });
        const QStringList answers = {"One", "Two", "Three"};
        QtDialogs dialogs;
        const int got =
            kind == "information"
                ? dialogs.information_with_actions(&parent, "Title", "Text", answers.mid(0, 2))
                : dialogs.choose(&parent, "Title", "Text", answers, escape);
        QVERIFY(!stuck);
        QCOMPARE(shown_buttons, buttons);
        QCOMPARE(got, answer);
    }

    // Removing a widget that was not registered must leave the others registered. Asking about a
    // null widget is allowed and answers false.
    void unregistering_an_unknown_widget_does_nothing() {
        WheelGuard guard;
        QSpinBox registered;
        QSpinBox stranger;
        guard.register_always_block(&registered);
        guard.unregister_always_block(&stranger);
        QVERIFY(guard._should_block_wheel_always(&registered));
        QVERIFY(!guard._should_block_wheel_always(&stranger));
        QVERIFY(!guard._should_block_wheel_always(nullptr));
    }

    // Work that waits for the window: once after its first paint, never before it, and after
    // the fallback for a widget never shown.
    void after_first_paint_runs_once_the_widget_has_painted() {
        QWidget widget;
        widget.resize(120, 80);
        int runs = 0;
        // The fallback of a minute is far longer than this test takes, so a run seen here comes
        // from the paint and not from the timer.
        new AfterFirstPaint(&widget, 60000, [&runs] { ++runs; });
        // Gives the event loop time to run, so work started too early would have shown itself by
        // the check below.
        QTest::qWait(20);
        QCOMPARE(runs, 0);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_COMPARE(runs, 1);
        widget.repaint(); // a later paint runs nothing more
        QTest::qWait(20);
        QCOMPARE(runs, 1);
    }

    void after_first_paint_falls_back_for_a_widget_never_shown() {
        QWidget widget;
        int runs = 0;
        // The widget is not shown, so no paint comes and the fallback of 10 milliseconds has to
        // start the work.
        new AfterFirstPaint(&widget, 10, [&runs] { ++runs; });
        QTRY_COMPARE(runs, 1);
        // Waits three times the fallback, so a timer that kept repeating would raise the count
        // above 1.
        QTest::qWait(30);
        QCOMPARE(runs, 1);
    }
};

// Makes the QApplication that widgets need before it runs the tests. The include that follows
// brings in the code moc generates, which a Q_OBJECT class declared in a .cpp file needs there.
QTEST_MAIN(TestUiWidgets)
#include "test_ui_widgets.moc"
