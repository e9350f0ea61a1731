#pragma once
// The device password dialog TZUCPassword: one instance for the whole run,
// shown without blocking the monitor (polling goes on) and on top of it. Its
// box takes four hex digits, shown as "*"; the text stays from one showing to
// the next. However it closes, the owner is told the text in the box; Cancel
// (and Escape) clear it first.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace zu {

class TZUCPassword : public QDialog {
    Q_OBJECT
  public:
    explicit TZUCPassword(QWidget* parent = nullptr);

    // Centred over owner, non-modal; an open dialog is only raised.
    void showOver(QWidget* owner);
    // FormClose: the text in PassEdit1 when the dialog closed.
    std::function<void(const QString&)> onClose;

    // Every way of closing (OK, Cancel, Enter, Escape, the close box) ends here.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void PassEdit1Change(const QString& text);
    void CancelBtClick();

    QLineEdit* PassEdit1 = nullptr;
    QPushButton* PassBt = nullptr;
    QPushButton* CancelBt = nullptr;
};

} // namespace zu
