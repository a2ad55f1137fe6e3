#pragma once

#include <cstddef>
#include <cstdint>

// bfloat16, the upper half of an IEEE binary32: conversion to float is exact; from float
// rounds to nearest even.
namespace TensorKernels::BFloat16 {

float toFloat(std::uint16_t b);
std::uint16_t fromFloat(float f);
// n values from little-endian bytes at any alignment.
void toFloat(const std::uint8_t* src, float* dst, std::size_t n);

} // namespace TensorKernels::BFloat16
