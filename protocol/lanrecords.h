// Byte records of the network module's UDP discovery and configuration.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

constexpr uint16_t kSearchPort = 30600;
constexpr uint16_t kConfigPort = 30601;
constexpr int kModuleAnswerSize = 55;
constexpr int kModuleConfigSize = 76;
constexpr int kModuleFieldCount = 8; // texts per module in the found-module table

using TModuleConfig = std::array<uint8_t, kModuleConfigSize>;
