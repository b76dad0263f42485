// The feature-package answer and the package write on a unit's session
// without a window: what the unit's context keeps of the package, and what
// is sent.
#include "SessionFixture.h"

#include "connection/FunctionIds.h"
#include "model/UnitFields.h"
#include "model/UnitModel.h"
#include "params/IdentificationGroup.h"

using namespace conn;

TEST_F(SessionTest, FeaturePackageAnswers) {
    CIdentificationGroup& id = session->identification();

    // TRIVANE: the variant's name.
    id.featurePackAnswer(AnswerLine("r 0 7fdf"));
    EXPECT_EQ(front->variant(), QStringLiteral("TRIVANE"));
    EXPECT_EQ(front->unitFeaturePackage(), 0x7fdf);

    // 0000: "No Features", the stored package unchanged.
    id.featurePackAnswer(AnswerLine("r 0 7ffd"));
    id.featurePackAnswer(AnswerLine("r 0 0000"));
    EXPECT_EQ(front->unitFeaturePackage(), 0x7ffd);

    // An even value: unknown, the stored package becomes 0.
    id.featurePackAnswer(AnswerLine("r 0 7ffe"));
    EXPECT_EQ(front->unitFeaturePackage(), 0);

    // A failed answer changes nothing.
    id.featurePackAnswer(AnswerLine("r 0 1235"));
    id.featurePackAnswer(AnswerLine("r 1"));
    EXPECT_EQ(front->unitFeaturePackage(), 0x1235);
}

TEST_F(SessionTest, PackageWriteSendsOnlyANewOddValue) {
    bringToReady(); // package F0FF stored
    struct Case {
        const char* value;
        const char* sent;
    } cases[] = {
        {"72fe", ""},           // even: nothing
        {"F0FF", ""},           // the value already stored
        {"1FFFF", ""},          // beyond 16 bits
        {"7fdf", "c 253 7FDF"}, // sent with four upper-case digits
    };
    const std::size_t packageRow = *model::rowOf("feature_package");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        session->model().setText(packageRow, c.value, model::Origin::Technician);
        ASSERT_EQ(session->model().text(packageRow), c.value);
        session->identification().featurePackWrite();
        if (*c.sent) {
            expectCommand(c.sent);
            EXPECT_EQ(conn().outstanding().function, FnFeaturePack);
        } else {
            EXPECT_EQ(sentSinceLastRead(), "");
            EXPECT_EQ(conn().state(), Conn::Ready);
        }
    }
}
