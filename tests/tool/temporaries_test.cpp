// A message names where an output goes: a temporary directory's name is replaced by
// its output's.
#include "tool/temporaries.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(FinalNames, ATemporaryDirectorysNameIsReplacedByItsOutputsInAnySpelling) {
  const Temporary run("runs/.quake.velmo-tmp-Ab12Cd", "runs/quake", TemporaryKind::Directory);
  const Temporary report("runs/.quake.velmo-tmp-Ab12Cd/.report.velmo-tmp-Xy34Zw",
                         "runs/.quake.velmo-tmp-Ab12Cd/report", TemporaryKind::Directory);
  EXPECT_EQ(final_names("/home/u/runs/.quake.velmo-tmp-Ab12Cd/.report.velmo-tmp-Xy34Zw/index.html: "
                        "cannot write (No space left on device)"),
            "/home/u/runs/quake/report/index.html: cannot write (No space left on device)");
  EXPECT_EQ(final_names("./runs/.quake.velmo-tmp-Ab12Cd/records.dat"), "./runs/quake/records.dat");
  EXPECT_EQ(final_names("runs/.other.velmo-tmp-Ab12Cd"), "runs/.other.velmo-tmp-Ab12Cd");
}

}  // namespace
}  // namespace velmo
