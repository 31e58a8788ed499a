#include "ui/compact_card.h"

#include "ui/text_labels.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CompactCard::CompactCard(const QString& title, QWidget* parent)
    : CompactCard(title, &make_layout<QVBoxLayout>, parent) {}

CompactCard::CompactCard(const QString& title, LayoutFactory body_layout_cls, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("compactCard"));
    setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new LineLabel(title, this);
    header->setObjectName(QStringLiteral("compactCardTitle"));
    // Only size and boldness: the family follows the application font.
    QFont font;
    font.setPointSize(10);
    font.setBold(true);
    header->setFont(font);
    layout->addWidget(header);

    body_frame = new QFrame(this);
    body_frame->setObjectName(QStringLiteral("compactCardBody"));
    body_layout = body_layout_cls();
    body_frame->setLayout(body_layout);
    body_layout->setContentsMargins(12, 8, 12, 12);
    // A grid holds rows of label and control, which sit closer than stacked widgets.
    body_layout->setSpacing(qobject_cast<QGridLayout*>(body_layout) ? 8 : 10);
    layout->addWidget(body_frame);
}
