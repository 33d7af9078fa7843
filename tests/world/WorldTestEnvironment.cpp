// Every world test runs with the sample sub-layer rules loaded, as the
// server does from its start: without them no object may see another.
#include <gtest/gtest.h>

#include "ScanTestSupport.h"

namespace {

class SubLayerRules : public ::testing::Environment {
public:
    void SetUp() override { scan_test::LoadSubLayerRules(); }
};

[[maybe_unused]] ::testing::Environment* const g_rules = ::testing::AddGlobalTestEnvironment(new SubLayerRules);

} // namespace
