/*
 * Builds the device password dialog, keeps what is typed to upper-case hex digits, and reports the
 * box's text through onClose however the dialog closes. Typing runs through PassEdit1Change, which
 * filters the text and enables OK only for a complete key. OK, Enter and the close box all reach
 * done through accept or reject, while Cancel and Escape go through CancelBtClick, which empties
 * the box first so that onClose sees an empty text. showOver either centres and shows the dialog
 * or, if it is already open, only brings it forward.
 */
#include "monitor/widgets/password_dialog.h"

#include "core/texts.h"
#include "monitor/logic/security.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zu {

TZUCPassword::TZUCPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ZUCPassword"));
    setWindowTitle(QString::fromLatin1(text::PasswordDialogCaption));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* label1 = new QLabel(QString::fromLatin1(text::PasswordPrompt), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QString::fromLatin1(text::PasswordDigits), this);
    label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(label1);
    layout->addWidget(label2);
    // Wide enough for the caption beside the title bar's icon and buttons;
    // the prompt alone would leave the window manager eliding it.
    label1->setMinimumWidth(label1->fontMetrics().horizontalAdvance(windowTitle()) * 2 + 40);

    PassEdit1 = new QLineEdit(this);
    PassEdit1->setObjectName(QStringLiteral("PassEdit1"));
    // Four characters at most: one whole key.
    PassEdit1->setMaxLength(4);
    PassEdit1->setEchoMode(QLineEdit::Password);
    // Replaces the platform's default mask character with a fixed one, set through Qt's style
    // sheet property for password characters.
    PassEdit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    PassEdit1->setAlignment(Qt::AlignCenter);
    // Room for six wide glyphs plus frame, so the four masked characters sit centred with a
    // margin.
    PassEdit1->setFixedWidth(PassEdit1->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")) +
                             16);
    layout->addWidget(PassEdit1, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    PassBt = new QPushButton(QString::fromLatin1(text::MenuOk), this);
    PassBt->setObjectName(QStringLiteral("PassBt"));
    CancelBt = new QPushButton(QString::fromLatin1(text::Cancel), this);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    for (QPushButton* b : {PassBt, CancelBt}) {
        // With auto-default off, no button takes Enter when it has focus; Enter is handled by the
        // edit box's returnPressed.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The box starts empty, so OK stays off until PassEdit1Change sees a whole key.
    PassBt->setEnabled(false);
    layout->addLayout(buttons);
    // The dialog takes its size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(PassEdit1, &QLineEdit::textChanged, this, &TZUCPassword::PassEdit1Change);
    // Enter closes the dialog as OK does (PassEdit1KeyPress).
    connect(PassEdit1, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(PassBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBt, &QPushButton::clicked, this, &TZUCPassword::CancelBtClick);
}

void TZUCPassword::showOver(QWidget* owner) {
    // An open dialog keeps its place and its text; it is only brought forward.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // The size must be final before centring: with the owner's centre at (500,400) and a 200x120
    // dialog, the top-left goes to (400,340).
    adjustSize();
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TZUCPassword::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every showing puts the caret in the box, so digits can be typed at once.
    PassEdit1->setFocus();
}

// Upper case, hex digits only (a wrong one clears the whole text), and OK
// only for a whole key.
void TZUCPassword::PassEdit1Change(const QString& text) {
    const QString filtered = PasswordText::Filtered(text);
    if (filtered != text) {
        // setText emits textChanged again, and the second pass, with text that needs no change,
        // sets the state of OK.
        PassEdit1->setText(filtered); // comes back here with the filtered text
        return;
    }
    PassBt->setEnabled(PasswordText::Complete(text));
}

void TZUCPassword::CancelBtClick() {
    // Cleared before reject, so done passes an empty text to onClose.
    PassEdit1->clear();
    reject();
}

void TZUCPassword::keyPressEvent(QKeyEvent* e) {
    // Escape means Cancel: nothing is sent.
    if (e->key() == Qt::Key_Escape) {
        CancelBtClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TZUCPassword::done(int result) {
    // Read before QDialog::done hides the dialog, so that onClose is called only when an open
    // dialog actually closes.
    const bool wasOpen = isVisible();
    QDialog::done(result);
    if (wasOpen && onClose)
        onClose(PassEdit1->text());
}

} // namespace zu
