#include "loader/PropLoader.h"

#include <string>

#include "core/FileStream.h"
#include "loader/MillisecondClock.h"

namespace {

// The texts of the failures, as the user sees them.
const char* const ERROR_OPEN = "Unable to open Prop Loader device";
const char* const ERROR_NO_HARDWARE = "No Propeller Hardware Found";
const char* const ERROR_TIMEOUT = "Receive Data Timeout";
const char* const ERROR_RECEIVE = "Error receiving data from Prop Loader";
const char* const ERROR_CORRUPT = "Error received corrupt data";
const char* const ERROR_TRANSMIT = "Unable to transmit queue";
const char* const ERROR_SIZE = "Invalid Program Size, must be a multiple of 4 bytes";
const char* const ERROR_TOO_LONG = "Program exceeds propeller RAM limits";
const char* const ERROR_CHECKSUM = "Read program checksum failure";
const char* const ERROR_NO_PROGRAM = "NULL Program Memory";
const char* const ERROR_RAM_CHECKSUM = "RAM Upload Checksum Failure";
const char* const ERROR_EEPROM_PROGRAM = "EEPROM Program Failure";
const char* const ERROR_EEPROM_VERIFY = "EEPROM Verify Failure";

struct StageRow {
    int32_t stage;
    const char* name;
};
const StageRow STAGE_NAMES[] = {
    {PropLoader::STAGE_ERROR, "Error"},
    {PropLoader::STAGE_RAM, "Uploading to RAM"},
    {PropLoader::STAGE_EEPROM_PROGRAM, "Programming EEPROM"},
    {PropLoader::STAGE_EEPROM_VERIFY, "Verifying EEPROM"},
    {PropLoader::STAGE_DONE, "Done"},
};

// The boot loader's byte codes.
constexpr uint8_t CLOCK_BYTE = 0xF9; // calibration, and the edge for one reply bit
constexpr uint8_t BIT_0 = 0xFE;
constexpr uint8_t BIT_1 = 0xFF;
constexpr uint8_t LFSR_SEED = 'P';
constexpr int HANDSHAKE_BITS = 250;
constexpr int VERSION_BITS = 8;

// Receive timeouts in milliseconds.
constexpr uint32_t HANDSHAKE_TIMEOUT = 100;
constexpr uint32_t RAM_REPLY_TIMEOUT = 8000;
constexpr uint32_t EEPROM_PROGRAM_TIMEOUT = 5000;
constexpr uint32_t EEPROM_VERIFY_TIMEOUT = 2000;

// The 8-bit sum of an image that checks out.
constexpr uint8_t IMAGE_SUM = 0x14;

// Stands in for the driver while no device is open: every call fails as a
// driver's calls fail on a closed handle.
class ClosedDriver : public FTDIDriver {
public:
    FTDIStatus CreateDeviceInfoList(uint32_t& count) override {
        return count = 0, FT_DEVICE_NOT_FOUND;
    }
    FTDIStatus GetDeviceInfoList(FTDIDeviceInfo*, uint32_t& count) override {
        return count = 0, FT_DEVICE_NOT_FOUND;
    }
    FTDIStatus OpenBySerialNumber(const char*, uint32_t, FTDIHandle&) override {
        return FT_DEVICE_NOT_FOUND;
    }
    FTDIStatus ResetDevice(FTDIHandle) override { return FT_INVALID_HANDLE; }
    FTDIStatus SetBaudRate(FTDIHandle, uint32_t) override { return FT_INVALID_HANDLE; }
    FTDIStatus SetFlowControl(FTDIHandle, uint16_t, uint8_t, uint8_t) override {
        return FT_INVALID_HANDLE;
    }
    FTDIStatus SetDataCharacteristics(FTDIHandle, uint8_t, uint8_t, uint8_t) override {
        return FT_INVALID_HANDLE;
    }
    FTDIStatus SetRts(FTDIHandle) override { return FT_INVALID_HANDLE; }
    FTDIStatus Purge(FTDIHandle, uint32_t) override { return FT_INVALID_HANDLE; }
    FTDIStatus SetDtr(FTDIHandle) override { return FT_INVALID_HANDLE; }
    FTDIStatus ClearDtr(FTDIHandle) override { return FT_INVALID_HANDLE; }
    FTDIStatus Write(FTDIHandle, const void*, uint32_t, uint32_t& written) override {
        return written = 0, FT_INVALID_HANDLE;
    }
    FTDIStatus GetQueueStatus(FTDIHandle, uint32_t& waiting) override {
        return waiting = 0, FT_INVALID_HANDLE;
    }
    FTDIStatus Read(FTDIHandle, void*, uint32_t, uint32_t& read) override {
        return read = 0, FT_INVALID_HANDLE;
    }
    FTDIStatus Close(FTDIHandle) override { return FT_INVALID_HANDLE; }
};

// Whether the file holds a byte at offset; moves the position.
bool HasByteAt(daReda::FileStream& file, int32_t offset) {
    uint8_t byte = 0;
    return file.Seek(offset, daReda::STREAM_SEEK_START) && file.Read(&byte, 1) == 1;
}

} // namespace

FTDIDriver& PropLoader::Driver() {
    static ClosedDriver closed;
    return device.driver ? *device.driver : closed;
}

PropLoader::~PropLoader() {
    device.CloseDevice();
}

const char* PropLoader::StageName(int32_t stage) {
    for (const StageRow& row : STAGE_NAMES)
        if (row.stage == stage)
            return row.name;
    return "Unknown Stage";
}

bool PropLoader::Connect() {
    if (!device.OpenDevice(FTDIDevice::PROPELLER_DEVICE_ID, 115200, FT_FLOW_NONE))
        throw PropLoaderError(ERROR_OPEN);
    txCount = 0;
    rxPosition = 0;
    rxCount = 0;
    ResetAndHandshake();
    return true;
}

void PropLoader::QueueByte(uint8_t value) {
    txBuffer[txCount++] = value;
    if (txCount >= BUFFER_SIZE)
        SendQueue();
}

void PropLoader::SendQueue() {
    uint32_t written = 0;
    if (Driver().Write(device.handle, txBuffer, uint32_t(txCount), written) != FT_OK)
        throw PropLoaderError(ERROR_TRANSMIT);
    if (written != uint32_t(txCount))
        throw PropLoaderError("Error Transmitting Queue.\n" + std::to_string(written) +
                              " bytes sent, expected " + std::to_string(txCount));
    txCount = 0;
}

// Three bits a byte, least significant first, in the bit positions 0, 3 and 6
// of a byte whose other bits give the chip's bit timing; the last byte holds
// the remaining two bits.
void PropLoader::SendLong(uint32_t value) {
    for (int i = 0; i < 10; ++i) {
        QueueByte(uint8_t(0x92 | (value & 1) | ((value >> 1) & 1) << 3 | ((value >> 2) & 1) << 6));
        value >>= 3;
    }
    QueueByte(uint8_t(0xF2 | (value & 1) | ((value >> 1) & 1) << 3));
}

uint32_t PropLoader::BytesWaiting() {
    uint32_t waiting = 0;
    if (Driver().GetQueueStatus(device.handle, waiting) != FT_OK)
        return 0;
    return waiting > uint32_t(BUFFER_SIZE) ? uint32_t(BUFFER_SIZE) : waiting;
}

void PropLoader::FillReceiveBuffer(uint32_t waiting) {
    rxPosition = 0;
    rxCount = 0;
    uint32_t read = 0;
    if (Driver().Read(device.handle, rxBuffer, waiting, read) != FT_OK)
        throw PropLoaderError(ERROR_RECEIVE);
    // A driver never hands back more than was asked for; the buffer's bound
    // holds even if one did.
    rxCount = int32_t(read > waiting ? waiting : read);
}

int PropLoader::ReceiveBit(uint32_t timeoutMilliseconds, bool clocking) {
    const uint64_t deadline = NowMilliseconds() + timeoutMilliseconds;
    if (NowMilliseconds() >= deadline)
        throw PropLoaderError(ERROR_TIMEOUT);
    for (;;) {
        if (clocking) {
            QueueByte(CLOCK_BYTE);
            SendQueue();
            DelayMilliseconds(10);
        }
        const uint32_t waiting = BytesWaiting();
        if (rxPosition == rxCount && waiting > 0)
            FillReceiveBuffer(waiting);
        if (rxPosition < rxCount) {
            const uint8_t reply = rxBuffer[rxPosition++];
            if (reply == BIT_0)
                return 0;
            if (reply == BIT_1)
                return 1;
            throw PropLoaderError(ERROR_CORRUPT);
        }
        if (NowMilliseconds() >= deadline)
            throw PropLoaderError(ERROR_TIMEOUT);
    }
}

// The chip's shift register: the output bit, then one step.
uint8_t PropLoader::NextHandshakeBit() {
    const uint8_t bit = lfsr & 1;
    lfsr = uint8_t((lfsr << 1) | (((lfsr >> 7) ^ (lfsr >> 5) ^ (lfsr >> 4) ^ (lfsr >> 1)) & 1));
    return bit;
}

void PropLoader::ResetAndHandshake() {
    Driver().Purge(device.handle, FT_PURGE_RX);
    Driver().SetDtr(device.handle);
    DelayMilliseconds(25);
    Driver().ClearDtr(device.handle);
    DelayMilliseconds(90);
    Driver().Purge(device.handle, FT_PURGE_RX);

    QueueByte(CLOCK_BYTE);
    lfsr = LFSR_SEED;
    for (int i = 0; i < HANDSHAKE_BITS; ++i)
        QueueByte(uint8_t(BIT_0 | NextHandshakeBit()));
    // One clock for every answer bit and every version bit.
    for (int i = 0; i < HANDSHAKE_BITS + VERSION_BITS; ++i)
        QueueByte(CLOCK_BYTE);
    SendQueue();

    for (int i = 0; i < HANDSHAKE_BITS; ++i) {
        const int expected = NextHandshakeBit();
        if (ReceiveBit(HANDSHAKE_TIMEOUT, false) != expected)
            throw PropLoaderError(ERROR_NO_HARDWARE);
    }
    version = 0;
    for (int i = 0; i < VERSION_BITS; ++i)
        version = uint8_t((ReceiveBit(HANDSHAKE_TIMEOUT, false) << 7) | (version >> 1));
}

bool PropLoader::LoadFile(const char* path) {
    program.reset();
    longCount = 0;
    daReda::FileStream file;
    if (!path || !file.Open(path, daReda::STREAM_READ))
        return false;
    // Size counts in 32 bits: a file of 2 GiB or more shows a wrapped size
    // (a multiple of 4 still when the file is one), which a byte found past
    // it gives away. A pipe shows -1 and cannot seek at all.
    const int32_t size = file.Size();
    const bool wrapped = size < 0 || HasByteAt(file, size);
    if (wrapped && !HasByteAt(file, MAX_LONGS * 4))
        return false;
    if (size % 4 != 0)
        throw PropLoaderError(ERROR_SIZE);
    // Refused before anything is allocated or read.
    if (wrapped || size / 4 > MAX_LONGS)
        throw PropLoaderError(ERROR_TOO_LONG);
    if (!file.Seek(0, daReda::STREAM_SEEK_START))
        return false;
    std::unique_ptr<uint8_t[]> image(new uint8_t[size > 0 ? size : 1]);
    const int32_t read = size > 0 ? file.Read(image.get(), size) : 0;
    if (read != size)
        return false;
    uint8_t sum = 0;
    for (int32_t i = 0; i < size; ++i)
        sum = uint8_t(sum + image[i]);
    if (sum != IMAGE_SUM)
        throw PropLoaderError(ERROR_CHECKSUM);
    program = std::move(image);
    longCount = size / 4;
    return true;
}

void PropLoader::Progress(int32_t stage, uint32_t position) {
    if (progressCallback)
        progressCallback(this, stage, position, uint32_t(longCount) + 3, progressUser);
}

bool PropLoader::Upload(int32_t command) {
    if (!program)
        throw PropLoaderError(ERROR_NO_PROGRAM);
    ResetAndHandshake();
    SendLong(uint32_t(command));
    SendQueue();
    if (command > 0) {
        SendLong(uint32_t(longCount));
        for (int32_t i = 0; i < longCount; ++i) {
            const uint8_t* bytes = &program[size_t(i) * 4];
            SendLong(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                     uint32_t(bytes[3]) << 24);
            Progress(STAGE_RAM, uint32_t(i));
        }
        SendQueue();
        if (ReceiveBit(RAM_REPLY_TIMEOUT, true) == 1)
            throw PropLoaderError(ERROR_RAM_CHECKSUM);
        if (command >= COMMAND_EEPROM_SHUTDOWN) {
            Progress(STAGE_EEPROM_PROGRAM, uint32_t(longCount) + 1);
            if (ReceiveBit(EEPROM_PROGRAM_TIMEOUT, true) == 1)
                throw PropLoaderError(ERROR_EEPROM_PROGRAM);
            Progress(STAGE_EEPROM_VERIFY, uint32_t(longCount) + 2);
            if (ReceiveBit(EEPROM_VERIFY_TIMEOUT, true) == 1)
                throw PropLoaderError(ERROR_EEPROM_VERIFY);
        }
    }
    Progress(STAGE_DONE, uint32_t(longCount) + 3);
    return true;
}
