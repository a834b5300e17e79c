#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace larnowe {

class LinkOpener;

// A label that behaves as a link: click, or Space while it has the focus.
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(LinkOpener& links, QWidget* parent = nullptr);

    static const QString kEmail;
    static const QString kWebAddress;
    // The link targets handed to the link opener.
    static QString mailLink() { return QStringLiteral("mailto:") + kEmail; }
    static QString webLink() { return kWebAddress; }

    void setVisible(bool visible) override;

    void okClicked() { accept(); }
    void openMailLink();
    void openWebLink();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void openLink(const QString& target);
    LinkOpener& m_links;
};

} // namespace larnowe
