/*
 * Registers the shared environment before main runs; GoogleTest owns and deletes it.
 */
#include "ProcessorFixture.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ProcTest::ProcessorEnvironment());

} // namespace
