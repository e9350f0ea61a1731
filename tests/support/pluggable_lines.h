#pragma once
// A line that can be pulled out and plugged back in, for the way the line's
// owners get a lost line back: the simulated controllers of a bus behind it,
// every frame the PC writes kept with its time, and every try to open the
// line noted. While unplugged, opening fails as with a missing adapter; a
// device server that refuses connections instead opens at once, keeps what
// is written (nothing leaves) and fails a moment later.
#include "core/clock.h"
#include "sim/lib/simulated_line.h"
#include "support/scripted_line.h"

#include <memory>
#include <utility>
#include <vector>

namespace zu::test {

struct SentFrame {
    std::int64_t atMs = 0;
    QByteArray bytes;
};

class PluggableLines : public LineFactory {
  public:
    PluggableLines(Clock& clock, std::shared_ptr<sim::Bus> bus)
        : clock_(clock), bus_(std::move(bus)) {}

    std::unique_ptr<SerialLine> create(const QString& device) override {
        tries.push_back(clock_.nowMs());
        if (!plugged_ && refusing_)
            return std::make_unique<Refusing>(clock_, device);
        if (!plugged_) {
            auto gone = std::make_unique<ScriptedLine>(device);
            gone->openError = QStringLiteral("%1 does not exist (unplugged)").arg(device);
            return gone;
        }
        auto line = std::make_unique<Line>(*this, device);
        current_ = line.get();
        return line;
    }
    // The line breaks (its owner is told) and stays away until plugIn().
    void unplug() {
        plugged_ = false;
        if (current_)
            current_->unplug();
    }
    void plugIn() { plugged_ = true; }
    // While unplugged, the line is a device server refusing the connection.
    void refuseConnections(bool on) { refusing_ = on; }

    std::vector<SentFrame> sent;
    std::vector<std::int64_t> tries; // when the owner asked for the line

  private:
    class Line : public sim::SimulatedLine {
      public:
        Line(PluggableLines& owner, QString device)
            : SimulatedLine(owner.clock_, owner.bus_), owner_(owner), device_(std::move(device)) {}
        ~Line() override {
            if (owner_.current_ == this)
                owner_.current_ = nullptr;
        }
        bool write(const QByteArray& bytes) override {
            owner_.sent.push_back({owner_.clock_.nowMs(), bytes});
            return SimulatedLine::write(bytes);
        }
        QString deviceName() const override { return device_; }

      private:
        PluggableLines& owner_;
        QString device_;
    };

    class Refusing : public SerialLine {
      public:
        static constexpr std::int64_t RefusedAfterMs = 20;
        Refusing(Clock& clock, QString device) : clock_(clock), device_(std::move(device)) {}
        ~Refusing() override { close(); }
        bool open(const LineSettings&, QString*) override {
            open_ = true;
            refusal_ = clock_.callAfter(RefusedAfterMs, [this] {
                refusal_ = 0;
                open_ = false;
                if (failed)
                    failed(QStringLiteral("%1 refused the connection").arg(device_));
            });
            return true;
        }
        void close() override {
            open_ = false;
            clock_.cancel(std::exchange(refusal_, 0));
        }
        bool isOpen() const override { return open_; }
        void applySettings(const LineSettings&) override {}
        bool write(const QByteArray&) override { return open_; } // parked, never sent
        QString deviceName() const override { return device_; }

      private:
        Clock& clock_;
        QString device_;
        bool open_ = false;
        TimerId refusal_ = 0;
    };

    Clock& clock_;
    std::shared_ptr<sim::Bus> bus_;
    bool plugged_ = true;
    bool refusing_ = false;
    Line* current_ = nullptr;
};

} // namespace zu::test
