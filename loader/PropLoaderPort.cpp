#include "loader/PropLoaderPort.h"

#include <cstring>

#include "loader/MillisecondClock.h"

namespace {

constexpr uint32_t ROM_BAUD = 115200;
// Between looks at an empty receive queue: about 9 bytes at 921600 baud.
constexpr uint64_t POLL_PERIOD_US = 100;
const char* const ERROR_NO_DEVICE = "Unable to open Prop Loader device";
const char* const ERROR_BAUD = "The converter refused the baud rate";
const char* const ERROR_TRANSMIT = "Unable to transmit queue";
const char* const ERROR_RECEIVE = "Error receiving data from Prop Loader";
const char* const ERROR_CANCELLED = "cancelled";

} // namespace

FTDIDriver& PropLoaderPort::Driver() {
    if (!loader.device.driver)
        throw PropLoaderError(ERROR_NO_DEVICE);
    return *loader.device.driver;
}

// Stage 2 goes through the boot protocol like any image, without progress
// reports of its own (the upload counts it as one step) and with the user's
// image kept for the fallback.
void PropLoaderPort::RunStageOne(const std::vector<uint8_t>& image) {
    SetBaudRate(ROM_BAUD);
    ForgetReceived();
    std::unique_ptr<uint8_t[]> userImage = std::move(loader.program);
    const int32_t userLongs = loader.longCount;
    const PropLoader::ProgressCallback callback = loader.progressCallback;
    loader.program.reset(new uint8_t[image.size()]);
    std::memcpy(loader.program.get(), image.data(), image.size());
    loader.longCount = int32_t(image.size() / 4);
    loader.progressCallback = nullptr;
    try {
        loader.Upload(PropLoader::COMMAND_RAM_RUN);
    } catch (...) {
        loader.program = std::move(userImage);
        loader.longCount = userLongs;
        loader.progressCallback = callback;
        throw;
    }
    loader.program = std::move(userImage);
    loader.longCount = userLongs;
    loader.progressCallback = callback;
}

void PropLoaderPort::SetBaudRate(uint32_t baudRate) {
    if (Driver().SetBaudRate(loader.device.handle, baudRate) != FT_OK)
        throw PropLoaderError(ERROR_BAUD);
}

void PropLoaderPort::Send(const std::vector<uint8_t>& bytes) {
    uint32_t written = 0;
    if (Driver().Write(loader.device.handle, bytes.data(), uint32_t(bytes.size()), written) !=
            FT_OK ||
        written != bytes.size())
        throw PropLoaderError(ERROR_TRANSMIT);
}

size_t PropLoaderPort::Receive(uint8_t* buffer, size_t count, uint32_t timeoutMilliseconds) {
    const uint64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    size_t got = 0;
    while (got < count) {
        // Cancel stops the fast load as it stops the boot protocol.
        if (loader.CancelRequested())
            throw PropLoaderError(ERROR_CANCELLED, PropLoaderError::CAUSE_CANCELLED);
        uint32_t waiting = 0;
        if (Driver().GetQueueStatus(loader.device.handle, waiting) != FT_OK)
            throw PropLoaderError(ERROR_RECEIVE);
        if (waiting > 0) {
            const uint32_t want = uint32_t(count - got < waiting ? count - got : waiting);
            uint32_t read = 0;
            if (Driver().Read(loader.device.handle, buffer + got, want, read) != FT_OK)
                throw PropLoaderError(ERROR_RECEIVE);
            got += read > want ? want : read;
            continue;
        }
        if (NowMilliseconds() >= deadline)
            break;
        DelayMicroseconds(POLL_PERIOD_US);
    }
    return got;
}

// Bytes of another rate left in the boot protocol's own receive buffer.
void PropLoaderPort::ForgetReceived() {
    loader.rxPosition = 0;
    loader.rxCount = 0;
}

void PropLoaderPort::Discard() {
    Driver().Purge(loader.device.handle, FT_PURGE_RX);
}

void PropLoaderPort::RomUpload(int32_t command) {
    SetBaudRate(ROM_BAUD);
    ForgetReceived();
    loader.Upload(command);
}
