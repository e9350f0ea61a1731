/*
 * Chooses a SerialLine by device name: a SimulatedLine over one shared Bus, a TcpSerialLine for
 * network names, or a QtSerialLine.
 */
#include "sim/lib/standard_line_factory.h"

#include "core/port_directory.h"
#include "core/qt_serial_line.h"
#include "core/tcp_serial_line.h"
#include "sim/lib/simulated_line.h"

namespace zu::sim {

void addBuiltInDevices(Bus& bus) {
    bus.addDevice('A', 1, defaultSetting());
    bus.addDevice('B', 2, defaultSetting());
    bus.addDevice('C', 3, defaultSetting());
}

Bus& StandardLineFactory::simulatedBus() {
    // Built once, on first use; every later line shares it, so controller state carries over.
    if (!bus_) {
        bus_ = std::make_shared<Bus>(clock_);
        addBuiltInDevices(*bus_);
    }
    return *bus_;
}

std::unique_ptr<SerialLine> StandardLineFactory::create(const QString& device) {
    if (device == QLatin1String(kSimulatedDevice)) {
        simulatedBus();
        return std::make_unique<SimulatedLine>(clock_, bus_);
    }
    if (IsNetworkDevice(device))
        return std::make_unique<TcpSerialLine>(device, clock_);
    return std::make_unique<QtSerialLine>(device);
}

} // namespace zu::sim
