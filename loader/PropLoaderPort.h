#pragma once

#include "loader/FastLoadPort.h"
#include "loader/PropLoader.h"

// The fast load's line over a connected PropLoader: stage 1 and the
// fallback are its ROM protocol, the bytes go through its converter.
class PropLoaderPort : public FastLoadPort {
public:
    explicit PropLoaderPort(PropLoader& loader) : loader(loader) {}

    void RunStageOne(const std::vector<uint8_t>& image) override;
    void SetBaudRate(uint32_t baudRate) override;
    void Send(const std::vector<uint8_t>& bytes) override;
    size_t Receive(uint8_t* buffer, size_t count, uint32_t timeoutMilliseconds) override;
    void Discard() override;
    void RomUpload(int32_t command) override;

private:
    FTDIDriver& Driver();
    void ForgetReceived();
    PropLoader& loader;
};
