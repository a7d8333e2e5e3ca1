#pragma once
// The colour button every window of the program uses: a push button that paints its own
// face in one colour at rest, another under the mouse (hot tracking) and a third while
// pressed, with a text colour for each. It has no disabled colour of its own: the colour
// scheme gives a disabled button its disabled colour as face, hover and pressed colour.

#include <QColor>
#include <QPushButton>

class TjanColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor HotColor READ hotColor WRITE setHotColor)
    Q_PROPERTY(QColor DownColor READ downColor WRITE setDownColor)
    Q_PROPERTY(QColor FontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QColor HotFontColor READ hotFontColor WRITE setHotFontColor)
    Q_PROPERTY(QColor DownFontColor READ downFontColor WRITE setDownFontColor)
    Q_PROPERTY(bool HotTrack READ hotTrack WRITE setHotTrack)

public:
    // The design colours of every colour button of the program: sky-blue face, a pale
    // hover and pressed face, black text in every state.
    static QColor designFace() { return QColor(0xA6, 0xCA, 0xF0); }
    static QColor designHot() { return QColor(0xC1, 0xEB, 0xFF); }

    explicit TjanColorButton(QWidget *parent = nullptr);
    // A named button with its caption, as the windows build them.
    TjanColorButton(const QString &name, const QString &caption, QWidget *parent = nullptr);

    QColor color() const { return m_face; }
    void setColor(const QColor &c);
    QColor hotColor() const { return m_hot; }
    void setHotColor(const QColor &c);
    QColor downColor() const { return m_down; }
    void setDownColor(const QColor &c);
    // The text colour at rest (the button's font colour).
    QColor fontColor() const { return m_font; }
    void setFontColor(const QColor &c);
    QColor hotFontColor() const { return m_hotFont; }
    void setHotFontColor(const QColor &c);
    QColor downFontColor() const { return m_downFont; }
    void setDownFontColor(const QColor &c);
    // Whether the face changes under the mouse.
    bool hotTrack() const { return m_hotTrack; }
    void setHotTrack(bool on);

    // The face and text colours the button paints now, from its state.
    QColor currentFace() const;
    QColor currentText() const;

    // Room beside the caption, so that a translated caption never touches the border.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hot() const;

    QColor m_face = designFace();
    QColor m_hot = designHot();
    QColor m_down = designHot();
    QColor m_font = Qt::black;
    QColor m_hotFont = Qt::black;
    QColor m_downFont = Qt::black;
    bool m_hotTrack = true;
    bool m_mouseInside = false;
};
