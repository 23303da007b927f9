// A status bar of panels of a set width; a text panel widens to fit its
// text, and the last panel reaches to the right end. Owner-drawn panels raise OnDrawPanel each time they are drawn.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class TStatusBar;

class TStatusPanel {
public:
    QString Text() const { return text_; }
    void SetText(const QString &text);
    // A text that no longer holds for what is shown is drawn greyed, and its
    // note says why: as the panel's tooltip and to screen readers.
    bool Dimmed() const { return dimmed_; }
    void SetDimmed(bool dimmed);
    QString Note() const { return note_; }
    void SetNote(const QString &note);

private:
    friend class TStatusBar;
    TStatusPanel(TStatusBar *bar, int width, bool ownerDrawn) : bar_(bar), width_(width), ownerDrawn_(ownerDrawn) {}
    TStatusBar *bar_;
    int width_;
    bool ownerDrawn_;
    QString text_;
    bool dimmed_ = false;
    QString note_;
};

class TStatusBar : public QWidget {
public:
    struct PanelStyle {
        int width;
        bool ownerDrawn;
    };
    TStatusBar(QWidget *parent, const char *name, int height, const std::vector<PanelStyle> &panels);

    TStatusPanel *Panels(int index) { return &panels_.at(static_cast<std::size_t>(index)); }
    QRect panelRect(int index) const;
    // Where a text panel's text is drawn: its rectangle less the margins.
    QRect panelTextRect(int index) const;
    // The text as drawn: a text longer than its panel ends in "…", and the
    // panel's tooltip gives it whole.
    QString shownText(int index) const;

    int FontSize() const { return font().pointSize(); }
    void SetFontSize(int points);
    QString FontName() const { return font().family(); }
    void SetFontName(const QString &name);

    std::function<void(TStatusBar *, TStatusPanel *, const QRect &)> OnDrawPanel;

    // Owner-drawn panels are not widgets: the texts reach screen readers as
    // the bar's accessible name (the texts) and description (their notes).
    void panelsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int kTextMargins = 10; // both sides of the text, the frame included
    int panelWidth(int index) const;

    std::vector<TStatusPanel> panels_;
};
