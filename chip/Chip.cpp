#include "chip/Chip.h"

// Bodies follow with the cog, hub, counter and pin models.
class ChipState {};

Chip::Chip() : state(new ChipState) {}
Chip::~Chip() = default;
void Chip::Reset() {}
bool Chip::Boot(const uint8_t*, size_t, std::string& error) {
    error = "not implemented yet";
    return false;
}
bool Chip::LoadRom(const uint8_t*, size_t, std::string& error) {
    error = "not implemented yet";
    return false;
}
bool Chip::HasLoadedRom() const {
    return false;
}
void Chip::SetXinFrequency(uint32_t) {}
uint32_t Chip::XinFrequency() const {
    return DEFAULT_XIN_HZ;
}
void Chip::StartCog(int, uint32_t, uint32_t) {}
void Chip::LoadCog(int, const uint32_t*, size_t, uint32_t) {}
RunResult Chip::RunUntil(uint64_t) {
    return RunResult::AllCogsStopped;
}
void Chip::RequestStop() {}
uint64_t Chip::Clock() const {
    return 0;
}
double Chip::Seconds() const {
    return 0;
}
uint64_t Chip::ClockAt(double) const {
    return 0;
}
uint32_t Chip::ClockFrequency() const {
    return RCFAST_HZ;
}
uint8_t Chip::ClockMode() const {
    return 0;
}
bool Chip::AllCogsStopped() const {
    return true;
}
bool Chip::CogRunning(int) const {
    return false;
}
const std::string& Chip::FaultMessage() const {
    static const std::string none;
    return none;
}
void Chip::SetPinDrive(int, PinDrive) {}
PinDrive Chip::GetPinDrive(int) const {
    return PinDrive::Floating;
}
uint32_t Chip::PinLevels() const {
    return 0;
}
uint32_t Chip::PinOutputs() const {
    return 0;
}
uint32_t Chip::PinDirections() const {
    return 0;
}
int Chip::AddPinListener(PinListener) {
    return 0;
}
void Chip::RemovePinListener(int) {}
uint8_t Chip::HubByte(uint32_t) const {
    return 0;
}
uint32_t Chip::HubLong(uint32_t) const {
    return 0;
}
void Chip::WriteHub(uint32_t, const uint8_t*, size_t) {}
const uint8_t* Chip::HubRam() const {
    return nullptr;
}
uint32_t Chip::CogRegister(int, uint32_t) const {
    return 0;
}
uint32_t Chip::CogSourceRegister(int, uint32_t) {
    return 0;
}
uint32_t Chip::CogPc(int) const {
    return 0;
}
bool Chip::CogZ(int) const {
    return false;
}
bool Chip::CogC(int) const {
    return false;
}
bool Chip::LockAllocated(int) const {
    return false;
}
bool Chip::LockState(int) const {
    return false;
}
