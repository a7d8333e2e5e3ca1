#pragma once
// The real power actions, through systemd. Compiled into the program alone.

#include "SystemPower.h"

std::unique_ptr<SystemPower> createSystemdPower();
