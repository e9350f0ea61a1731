/*
 * Provides the modal serial line dialog: a COM1 to COM12 choice with each port's device under it,
 * plus radio groups for baud rate, data length, parity, stop bits and format. On its first
 * showing, FormShow fills the controls from the stored ComSettingWord through PreparePcFace. A
 * port click writes the port number into the shared AppState at once. OK encodes the chosen port
 * and the group indices into one word and stores it. Cancel, Escape and every other reject go
 * through CancelBtClick, which stops any running work and frees the main port if it is open. The
 * destructor also detaches the protocol reply handler.
 */
#include "protocol/protocol_window.h"

#include "core/app_state.h"
#include "core/port_directory.h"
#include "core/reply_gathering.h"
#include "core/texts.h"
#include "protocol/logic/protocol_change.h"
#include "protocol/logic/scan.h"
#include "protocol/pc_port_face.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zu {

// Text shown under a port button: empty for no device, "simulated" for the simulated line,
// "host:port (TCP)" for a device server, and otherwise the device path itself, e.g.
// "/dev/ttyUSB0".
QString DeviceCaption(const QString& device) {
    if (device.isEmpty())
        return QString();
    if (device == QLatin1String(kSimulatedDevice))
        return QStringLiteral("simulated");
    // A device server by its host and port: the one thing that tells two apart.
    if (const auto server = ParseNetworkDevice(device))
        return server->shown() + QStringLiteral(" (TCP)");
    return device;
}

TProtocol::TProtocol(const ProtocolContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TProtocol"));
    setWindowTitle(QStringLiteral("COMMUNICATION PROTOCOL"));
    // A fixed tool window without a close box.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Modal: the rest of the program waits while the line settings are chosen.
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 242, 140));
    setPalette(pal);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("TitleProtocol"));
    title->setPixmap(QPixmap(QStringLiteral(":/pictures/protocol_title.png")));
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);

    settingsArea_ = new QWidget(this);
    settingsArea_->setObjectName(QStringLiteral("SettingsArea"));
    auto* grid = new QGridLayout(settingsArea_);
    grid->setContentsMargins(0, 0, 0, 0);
    Baudrate = new RadioGroup(QStringLiteral("Baudrate"), QStringLiteral("Baudrate"),
                              {QStringLiteral("2400bps"), QStringLiteral("4800bps"),
                               QStringLiteral("9600bps"), QStringLiteral("19200bps"),
                               QStringLiteral("38400bps")},
                              3, settingsArea_);
    DataLen =
        new RadioGroup(QStringLiteral("DataLen"), QStringLiteral("Data Length"),
                       {QStringLiteral("7 Bits"), QStringLiteral("8 Bits")}, 2, settingsArea_);
    Parity = new RadioGroup(QStringLiteral("Parity"), QStringLiteral("Parity Bit"),
                            {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")},
                            3, settingsArea_);
    StopBit = new RadioGroup(QStringLiteral("StopBit"), QStringLiteral("Stop Bit"),
                             {QStringLiteral("1 Bit"), QStringLiteral("2 Bits")}, 2, settingsArea_);
    Format = new RadioGroup(QStringLiteral("Format"), QStringLiteral("Format"),
                            {QStringLiteral("ASCII"), QStringLiteral("RTU")}, 2, settingsArea_);
    // Row 0 holds the port box across both columns; the groups below take two per row.
    grid->addWidget(buildPortBox(), 0, 0, 1, 2);
    // Without an adapter a newcomer has nothing to talk to but the simulated
    // line: say which button it is.
    const PortDirectory& ports = ctx_.state.ports();
    SimLineLb = new QLabel(QString::fromLatin1(text::SimulatedLineHint).arg(ports.simulatedPort()),
                           settingsArea_);
    SimLineLb->setObjectName(QStringLiteral("SimLineLb"));
    QFont bold = SimLineLb->font();
    bold.setBold(true);
    SimLineLb->setFont(bold);
    // The hint appears only when a simulated port number exists (not 0) and no adapter is present.
    SimLineLb->setVisible(ports.simulatedPort() != 0 && !ports.hasAdapter());
    grid->addWidget(SimLineLb, 1, 0, 1, 2);
    grid->addWidget(Baudrate, 2, 0, 1, 2);
    grid->addWidget(DataLen, 3, 0);
    grid->addWidget(Parity, 3, 1);
    grid->addWidget(StopBit, 4, 0);
    grid->addWidget(Format, 4, 1);
    top->addWidget(settingsArea_);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("BKGPL"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(panel);
    AutoDetectBt = new QPushButton(QStringLiteral("Auto Detect"), panel);
    AutoDetectBt->setObjectName(QStringLiteral("AutoDetectBt"));
    OKBt = new QPushButton(QStringLiteral("OK"), panel);
    OKBt->setObjectName(QStringLiteral("OKBt"));
    OKBt->setDefault(true);
    CancelBt = new QPushButton(QStringLiteral("Cancel"), panel);
    CancelBt->setObjectName(QStringLiteral("CancelBt"));
    buttons->addWidget(AutoDetectBt);
    buttons->addStretch(1);
    buttons->addWidget(OKBt);
    buttons->addWidget(CancelBt);
    top->addWidget(panel);
    BKGPL = panel;
    top->addWidget(buildDetectPanel());
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Tab follows the screen: the port, the line settings as they read, the buttons.
    QList<QWidget*> order;
    // com_ is indexed by the COM number itself, 1 to 12.
    for (int n = 1; n <= 12; ++n)
        order << com_[std::size_t(n)];
    for (RadioGroup* g : {Baudrate, DataLen, Parity, StopBit, Format})
        for (int i = 0; i < g->count(); ++i)
            order << g->button(i);
    order << AutoDetectBt << OKBt << CancelBt;
    // Chaining each widget to the next one sets the whole order, from COM1 to Cancel.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // A format change may force the data length and lock it (FormatClick).
    connect(Format, &RadioGroup::clicked, this, [this] { FormatClick(); });
    connect(OKBt, &QPushButton::clicked, this, [this] { OKBtClick(); });
    connect(CancelBt, &QPushButton::clicked, this, [this] { CancelBtClick(); });
    connect(AutoDetectBt, &QPushButton::clicked, this, [this] { AutoDetectBtClick(); });
}

// Replies that come after the window has gone have nobody to go to.
TProtocol::~TProtocol() {
    // Any work still running is stopped before the window and its controls go.
    stopWork();
    ctx_.replies.ProtocolReplyHandler = nullptr;
}

void TProtocol::ShowUserMessage(int userMessageCode) {
    // The code goes into the shared state, where the message runner reads it; the runner is called
    // only if one is set, with this window as its parent.
    ctx_.state.UserMessageCode = userMessageCode;
    if (ctx_.runUserMessage)
        ctx_.runUserMessage(this);
}

QWidget* TProtocol::buildPortBox() {
    auto* box = new QGroupBox(QStringLiteral("Com Port"), settingsArea_);
    box->setObjectName(QStringLiteral("COMPort"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    QFont small = font();
    // Device labels get 80% of the dialog font but never less than 6 points: 10 pt becomes 8 pt, 7
    // pt becomes 6 pt.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    const PortDirectory& ports = ctx_.state.ports();
    for (int n = 1; n <= 12; ++n) {
        // Four ports per row, each taking two grid rows (button, then device label): COM6 has its
        // button at row 2, column 1 and its label at row 3.
        const int row = (n - 1) / 4 * 2;
        const int col = (n - 1) % 4;
        auto* b = new QRadioButton(QStringLiteral("COM%1").arg(n), box);
        b->setObjectName(QStringLiteral("COM%1").arg(n));
        // The COM number is also kept as the button's "tag" property.
        b->setProperty("tag", n);
        const QString device = ports.device(n);
        // Which device a COM number stands for, so COM3 can be told to be /dev/ttyUSB0.
        auto* dev = new QLabel(DeviceCaption(device), box);
        dev->setObjectName(QStringLiteral("COM%1Device").arg(n));
        dev->setFont(small);
        dev->setIndent(20);
        // A port without a device shows a greyed label.
        dev->setEnabled(!device.isEmpty());
        const QString tip = device.isEmpty()
                                ? QStringLiteral("COM%1: no device").arg(n)
                                : QStringLiteral("COM%1 = %2").arg(n).arg(DeviceCaption(device));
        b->setToolTip(tip);
        dev->setToolTip(tip);
        grid->addWidget(b, row, col);
        grid->addWidget(dev, row + 1, col);
        // n is captured by value, so each button reports its own number.
        connect(b, &QRadioButton::clicked, this, [this, n] { COM1Click(n); });
        com_[std::size_t(n)] = b;
    }
    // COM1 stays checked until FormShow checks the stored port.
    com_[1]->setChecked(true); // as laid out
    TabLandsOnCheckedChoice(box->findChildren<QAbstractButton*>());
    return box;
}

void TProtocol::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first showing loads the settings; later showings keep what the user has changed.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TProtocol::FormShow() {
    AppState& s = ctx_.state;
    // Turns the stored word and the ports present into group indices, the port to check, which
    // ports may be chosen and whether none exists.
    const PcFaceChoice c = PreparePcFace(s.ComSettingWord, s.PortPresent);
    Format->setItemIndex(c.formatIndex);
    StopBit->setItemIndex(c.stopBitIndex);
    Baudrate->setItemIndex(c.baudIndex);
    Parity->setItemIndex(c.parityIndex);
    DataLen->setItemIndex(c.dataLenIndex);
    DataLen->setEnabled(DataLenSelectable(c.formatIndex));
    // The chosen port is also written back into the state, so OK encodes it even if no port is
    // clicked; 0 leaves the buttons as they are.
    s.Com.ComPortNumber = c.port;
    if (c.port != 0)
        com_[std::size_t(c.port)]->setChecked(true);
    for (int n = 1; n <= 12; ++n)
        com_[std::size_t(n)]->setEnabled(c.enabled[std::size_t(n)]);
    if (c.noPort)
        ctx_.dialogs.message(this, QString::fromLatin1(text::NoComPortExist));
    // Once a run: the ports that exist are of no use until the user may open them.
    if (!s.ProtocolDeviceMode && !s.SerialAccessNotice.isEmpty()) {
        ctx_.dialogs.message(this, s.SerialAccessNotice);
        s.SerialAccessNotice.clear();
    }
    // In device mode, the device face is shown on top of the filled settings.
    if (s.ProtocolDeviceMode)
        showDeviceFace();
}

void TProtocol::COM1Click(int tag) {
    // Takes effect immediately in the shared state, before OK; Cancel does not undo it.
    ctx_.state.Com.ComPortNumber = tag;
}

void TProtocol::FormatClick() {
    // Where the format leaves no choice of data length, item 1 ("8 Bits") is forced and the group
    // is disabled.
    if (!DataLenSelectable(Format->itemIndex()))
        DataLen->setItemIndex(1);
    DataLen->setEnabled(DataLenSelectable(Format->itemIndex()));
}

void TProtocol::OKBtClick() {
    AppState& s = ctx_.state;
    // A group with nothing checked reports -1, which is encoded as item 0.
    const std::int32_t word =
        EncodeComSettingWord(s.Com.ComPortNumber, std::max(0, Baudrate->itemIndex()),
                             std::max(0, Parity->itemIndex()), std::max(0, DataLen->itemIndex()),
                             std::max(0, StopBit->itemIndex()), std::max(0, Format->itemIndex()));
    // A failed store is reported, but the dialog still closes as accepted.
    if (!s.StoreComSetting(word))
        ctx_.dialogs.message(this, QString::fromLatin1(text::DataCanNotSave));
    QDialog::accept();
}

void TProtocol::CancelBtClick() {
    stopWork();
    // A main port left open is closed and marked free, so no one is left owning it.
    if (ctx_.replies.ApdComPortMain.Open()) {
        ctx_.state.PortOwner = PortFree;
        ctx_.replies.ApdComPortMain.setOpen(false);
    }
    QDialog::reject();
}

// Escape and any other rejection take the same path as Cancel.
void TProtocol::reject() {
    CancelBtClick();
}

} // namespace zu
