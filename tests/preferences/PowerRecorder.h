#pragma once
// Power actions that are only written down.

#include "SystemPower.h"

#include <vector>

class PowerRecorder : public SystemPower
{
public:
    bool isAvailable = true;
    std::vector<PowerAction> performed;

    bool available() override { return isAvailable; }
    void perform(PowerAction action) override { performed.push_back(action); }
};
