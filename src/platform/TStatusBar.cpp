/*
 * Draws a row of text and owner-drawn panels and offers their texts and notes as tooltips and to
 * screen readers. A panel setter that changes a value calls panelsChanged(), which refreshes the
 * accessible strings and schedules a repaint. No geometry is stored: painting, tooltips and
 * eliding all go through panelRect(), which adds up the widths of the panels to the left, so a
 * longer text in one panel shifts those after it.
 */
#include "platform/TStatusBar.h"

#include "platform/TApplication.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// An unchanged text returns early, which also keeps an OnDrawPanel handler that sets the same text
// again from causing one repaint after another.
void TStatusPanel::SetText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    bar_->panelsChanged();
}

void TStatusPanel::SetDimmed(bool dimmed)
{
    if (dimmed_ == dimmed)
        return;
    dimmed_ = dimmed;
    bar_->panelsChanged();
}

void TStatusPanel::SetNote(const QString &note)
{
    if (note_ == note)
        return;
    note_ = note;
    bar_->panelsChanged();
}

// Empty strings are skipped, so the texts "A", "" and "B" read "A; B". Accessibility events go out
// only for a joined string that differs, but update() runs regardless: dimming alters neither
// string and must still be redrawn.
void TStatusBar::panelsChanged()
{
    QStringList texts, notes;
    for (const TStatusPanel &panel : panels_) {
        if (!panel.text_.isEmpty())
            texts << panel.text_;
        if (!panel.note_.isEmpty())
            notes << panel.note_;
    }
    const QString name = texts.join(QStringLiteral("; "));
    const QString description = notes.join(QLatin1Char(' '));
    if (name != accessibleName()) {
        setAccessibleName(name);
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    update();
}

bool TStatusBar::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        if (!panelRect(i).contains(help->pos()))
            continue;
        const TStatusPanel &panel = panels_[static_cast<std::size_t>(i)];
        QStringList tip;
        if (!panel.ownerDrawn_ && shownText(i) != panel.text_)
            tip << panel.text_; // the whole of a text cut short
        if (!panel.note_.isEmpty())
            tip << panel.note_;
        if (!tip.isEmpty()) {
            // Given the panel's rectangle, Qt hides the tip once the mouse leaves that panel.
            QToolTip::showText(help->globalPos(), tip.join(QLatin1Char('\n')), this, panelRect(i));
            return true;
        }
    }
    // Reached between panels or over one with nothing to tell, where a tip left from another panel
    // must go.
    QToolTip::hideText();
    event->ignore();
    return true;
}

TStatusBar::TStatusBar(QWidget *parent, const char *name, int height, const std::vector<PanelStyle> &panels)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setFixedHeight(height);
    // panels_ grows only here, so pointers handed out by Panels() stay valid as long as the bar.
    panels_.reserve(panels.size());
    for (const PanelStyle &style : panels)
        panels_.push_back(TStatusPanel(this, style.width, style.ownerDrawn));
}

// A text panel other than the last widens to show its whole text: a number
// cut short would read as another number.
int TStatusBar::panelWidth(int index) const
{
    const TStatusPanel &panel = panels_.at(static_cast<std::size_t>(index));
    if (panel.ownerDrawn_ || panel.text_.isEmpty())
        return panel.width_;
    return std::max(panel.width_, fontMetrics().horizontalAdvance(panel.text_) + kTextMargins);
}

// With panel widths 50 and 80 in a bar 300 wide, panel 1 starts at 50 and, being the last, takes
// max(80, 250) = 250.
QRect TStatusBar::panelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panelWidth(i);
    int width = panelWidth(index);
    if (index + 1 == static_cast<int>(panels_.size()))
        width = std::max(width, this->width() - left);
    return QRect(left, 2, width, height() - 3);
}

QRect TStatusBar::panelTextRect(int index) const
{
    return panelRect(index).adjusted(kTextMargins / 2, 0, -kTextMargins / 2, 0);
}

QString TStatusBar::shownText(int index) const
{
    const TStatusPanel &panel = panels_.at(static_cast<std::size_t>(index));
    return fontMetrics().elidedText(panel.text_, Qt::ElideRight, panelTextRect(index).width());
}

void TStatusBar::SetFontSize(int points)
{
    QFont changed = font();
    changed.setPointSize(points);
    setFont(changed);
}

void TStatusBar::SetFontName(const QString &name)
{
    QFont changed = font();
    changed.setFamily(name);
    setFont(changed);
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        const QRect r = panelRect(i);
        const TStatusPanel &panel = panels_[static_cast<std::size_t>(i)];
        if (panel.ownerDrawn_) {
            // The handler places controls in the panel; let its errors surface.
            if (OnDrawPanel)
                TApplication::Call([&] { OnDrawPanel(this, Panels(i), r); });
            continue;
        }
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so -2 leaves
        // one free column before the next panel, and -1 keeps the frame inside r.
        painter.drawRect(r.adjusted(0, 0, -2, -1));
        painter.setPen(palette().color(panel.dimmed_ ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
        painter.drawText(panelTextRect(i), Qt::AlignVCenter | Qt::AlignLeft, shownText(i));
    }
}
