/*
 * Drives the upload and download of the selected device's parameter image without a loop of its
 * own: the starters check the device and set flags in the model's engine requests, and the engine
 * then calls the hooks here. An upload clears the image and the seen_ marks, StoreImageByte fills
 * them byte by byte, and endUpload seals the image and reports bytes that never arrived. A
 * download walks the steps given by DownloadStepWrite: PrepareDownloadWrite queues each write,
 * CountDownloadStep moves on, and stepWrites_ caps the tries per step. Both report progress as
 * 0..1000 through the transfer view.
 */
#include "monitor/logic/parameter_transfers.h"

#include "core/codec.h"
#include "core/texts.h"
#include "device/parameter_download.h"
#include "device/register_map.h"

#include <algorithm>

namespace zu {

ParameterTransfers::ParameterTransfers(MonitorModel& model, MonitorView& view,
                                       TransferView& transferView)
    : model_(model), view_(view), transferView_(transferView) {}

// A program read or write holds the engine's transfer flags too.
bool ParameterTransfers::running() const {
    return model_.req.transferRunning();
}

// While a security write waits for its key or its answer, the engine takes the
// next write reply as that answer and a transfer's writes would take the queued
// key's place: nothing starts until it is done.
bool ParameterTransfers::busy() const {
    return running() || model_.req.LockCommandPending;
}

// Refuses with no connected selection or while busy. A family-A device must also have
// ComWriteEnabled at 1, and its bulk read is queued together with an unlock request.
bool ParameterTransfers::StartUpload(const std::string& caption) {
    const DeviceSlot* sel = model_.selected();
    if (!sel || !sel->connected || busy())
        return false;
    if (sel->Family == 'A' && sel->ComWriteEnabled != 1)
        return false;
    EngineRequests& q = model_.req;
    // A new upload keeps nothing of an earlier image.
    std::fill(image.bytes.begin(), image.bytes.begin() + ParameterMemorySize, 0);
    // Each byte's mark is cleared so that endUpload can count the ones that never arrive.
    seen_.fill(false);
    q.startBulkRead(regmap::BulkParameterRegister(sel->Family));
    if (sel->Family == 'A')
        q.UnlockPending = true;
    transferView_.setTransferProgress(0);
    transferView_.showTransferProgress(true, caption);
    return true;
}

// A device whose family has no download steps cannot start, and every family but C needs
// ComWriteEnabled at 1. The step and its try count restart at zero.
bool ParameterTransfers::StartDownload(bool broadcast, const std::string& caption) {
    const DeviceSlot* sel = model_.selected();
    if (!sel || !sel->connected || busy() || DownloadStepCount(sel->Family) == 0)
        return false;
    if (sel->Family != 'C' && sel->ComWriteEnabled != 1)
        return false;
    EngineRequests& q = model_.req;
    q.DownloadStep = 0;
    stepWrites_ = 0;
    q.DownloadActive = true;
    q.BroadcastMode = broadcast;
    transferView_.setTransferProgress(0);
    transferView_.showTransferProgress(true, caption);
    return true;
}

void ParameterTransfers::PrepareDownloadWrite() {
    EngineRequests& q = model_.req;
    const DeviceSlot* sel = model_.selected();
    if (!sel)
        return;
    const DownloadWrite w =
        DownloadStepWrite(sel->Family, image, sel->FirmwareVersion, q.DownloadStep);
    if (!w.sent)
        return;
    // A step that needs the unlock first only queues the unlock. Nothing counts toward the step's
    // tries, and the same step is asked for again on a later call.
    if (w.unlock && !q.Unlocked) {
        q.UnlockPending = true;
        q.WritePending = true;
        return;
    }
    // The count rises on every call for the same step and only CountDownloadStep resets it. With
    // MaxStepWrites at 4, the fifth call stops the download instead of writing.
    if (++stepWrites_ > MaxStepWrites) {
        stopDownload(w.reg);
        return;
    }
    q.PendingRegister = w.reg;
    q.PendingValue = w.value;
    q.WritePending = true;
}

void ParameterTransfers::stopDownload(std::uint16_t reg) {
    EngineRequests& q = model_.req;
    // Read before the flags are cleared. The message shows it one-based, so step 0 reads "step 1".
    const int step = q.DownloadStep;
    q.DownloadActive = q.BroadcastMode = false;
    q.WritePending = q.UnlockPending = q.Unlocked = false;
    transferView_.showTransferProgress(false, {});
    transferView_.setTransferProgress(0);
    q.ParameterRefresh = true;
    transferView_.showTransferStopped(
        "Download stopped at step " + std::to_string(step + 1) + ": the device did not take " +
        "register " + codec::WordHex(reg) + " after " + std::to_string(MaxStepWrites) +
        " tries; the steps before it were written");
}

void ParameterTransfers::CountDownloadStep() {
    EngineRequests& q = model_.req;
    const DeviceSlot* sel = model_.selected();
    const std::uint8_t family = sel ? sel->Family : FamilyUnknown;
    const int total = DownloadStepCount(family);
    ++q.DownloadStep;
    stepWrites_ = 0;
    // Steps this image or device does not take are passed over.
    while (q.DownloadStep < total &&
           !DownloadStepWrite(family, image, sel->FirmwareVersion, q.DownloadStep).sent)
        ++q.DownloadStep;
    if (q.DownloadStep < total) {
        // With 10 steps and step 3 reached, the bar shows 3 * 1000 / 10 = 300.
        transferView_.setTransferProgress(q.DownloadStep * 1000 / total);
        return;
    }
    // Nothing is left queued to go out after the last step.
    q.DownloadActive = q.BroadcastMode = false;
    q.WritePending = q.UnlockPending = q.Unlocked = false;
    transferView_.showTransferProgress(false, {});
    transferView_.setTransferProgress(0);
    // Both endings of a download set this, so the device's parameters are read again after the
    // writes.
    q.ParameterRefresh = true;
}

void ParameterTransfers::StoreImageByte(std::uint8_t index, std::uint8_t value) {
    EngineRequests& q = model_.req;
    if (!q.BulkReadActive)
        return;
    image.bytes[index] = value;
    seen_[index] = true;
    // Every call counts, even for an index already stored. The count can therefore reach the end
    // while some indexes never came, and endUpload reports those as missing.
    ++q.BulkReadCount;
    if (q.BulkReadCount < ParameterMemorySize) {
        // While RampSoakReadStart is set the bar is left as it is.
        if (!q.RampSoakReadStart)
            transferView_.setTransferProgress(q.BulkReadCount * 1000 / ParameterMemorySize);
        return;
    }
    endUpload();
}

void ParameterTransfers::endUpload() {
    EngineRequests& q = model_.req;
    q.BulkReadActive = false;
    if (const DeviceSlot* sel = model_.selected())
        image.seal(sel->Family, sel->FirmwareVersion);
    transferView_.showTransferProgress(false, {});
    enableImageMenus(true);
    // With RampSoakReadStart set, the progress is hidden and the menus enabled, but no message is
    // shown.
    if (q.RampSoakReadStart)
        return;
    const int missing = int(std::count(seen_.begin(), seen_.end(), false));
    std::string text = ImageTitle(image);
    if (missing == 0)
        text += text::UploadIntoBuffer;
    else
        text += " parameters uploaded into buffer, but " + std::to_string(missing) +
                " of the 256 bytes never came (they read 0)";
    transferView_.showUploadDone(text);
}

void ParameterTransfers::enableImageMenus(bool enabled) {
    // SAVE needs a file chosen by SAVE AS as well as an image.
    view_.enableMenu(MonitorMenu::SAVE1, enabled && fileChosen);
    view_.enableMenu(MonitorMenu::SAVEAS1, enabled);
    view_.enableMenu(MonitorMenu::DOWNLOAD1, enabled);
    view_.enableMenu(MonitorMenu::WRITEALL, enabled);
}

void ParameterTransfers::TransferEndedEarly() {
    // The bar is hidden and reset before the engine's early end is told, as stopDownload does for
    // a refused step.
    transferView_.showTransferProgress(false, {});
    transferView_.setTransferProgress(0);
    transferView_.showTransferStopped(
        "The transfer stopped before its end: the controller was deselected, dropped or refused "
        "it. Nothing after the last step shown was written or read.");
}

void ParameterTransfers::ClearImageState() {
    image.bytes[256] = 0;
    fileChosen = false;
}

} // namespace zu
