#pragma once

#include <cstdint>

// bfloat16, the upper half of an IEEE binary32: conversion to float is exact; from float
// rounds to nearest even.
namespace TensorKernels::BFloat16 {

float toFloat(std::uint16_t b);
std::uint16_t fromFloat(float f);

} // namespace TensorKernels::BFloat16
