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

private:
    friend class TStatusBar;
    TStatusPanel(TStatusBar *bar, int width, bool ownerDrawn) : bar_(bar), width_(width), ownerDrawn_(ownerDrawn) {}
    TStatusBar *bar_;
    int width_;
    bool ownerDrawn_;
    QString text_;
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

    int FontSize() const { return font().pointSize(); }
    void SetFontSize(int points);
    QString FontName() const { return font().family(); }
    void SetFontName(const QString &name);

    std::function<void(TStatusBar *, TStatusPanel *, const QRect &)> OnDrawPanel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kTextMargins = 10; // both sides of the text, the frame included
    int panelWidth(int index) const;

    std::vector<TStatusPanel> panels_;
};
