// The resize rule every host applies, and the templates that state it.

#include "host/ResizeExpectations.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Checks how FollowDialogSize moves a control's place when the dialog grows, then that the dialog
// templates name follow edges only in the one resizable dialog. The first test fixes each edge
// flag with a single growth, and the others read the templates through FindDialogTemplate.
TEST(DialogLayout, EachEdgeFollowsOnlyWhenNamed) {
    const ControlPlace made{10, 20, 50, 40};
    struct Case {
        std::uint8_t edges;
        ControlPlace expected;
    } cases[] = {
        {follow::None, {10, 20, 50, 40}},
        {follow::Width, {10, 20, 80, 40}},
        {follow::Height, {10, 20, 50, 47}},
        {follow::Width | follow::Height, {10, 20, 80, 47}},
        {follow::Right, {40, 20, 80, 40}},
        {follow::Bottom, {10, 27, 50, 47}},
        {follow::Right | follow::Bottom, {40, 27, 80, 47}},
        {follow::Right | follow::Height, {40, 20, 80, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edges));
        // With growth 30 and 7, Width moves the third value from 50 to 80, Bottom moves the second
        // and fourth by 7 (20 to 27, 40 to 47), and Right shifts the first and third by 30.
        EXPECT_EQ(FollowDialogSize(made, c.edges, 30, 7), c.expected);
        // Zero growth must leave the place unchanged whatever edges are named.
        EXPECT_EQ(FollowDialogSize(made, c.edges, 0, 0), made);
    }
}

TEST(DialogLayout, OnlyTheBackgroundsListIsResizableAndOnlyItsControlsFollow) {
    for (const int id : {idd::Main, idd::Loading, idd::BackgroundsList, idd::About, idd::Options}) {
        SCOPED_TRACE(id);
        const DialogTemplate* dialog = FindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(IsResizable(*dialog), id == idd::BackgroundsList);
        if (!IsResizable(*dialog)) {
            // An edge named in a dialog of fixed size would promise what no host does.
            for (const ControlTemplate& control : dialog->controls) {
                EXPECT_EQ(control.edges, follow::None) << control.id;
            }
        }
    }
}

TEST(DialogLayout, BackgroundsListGrowsItsListAndKeepsItsButtonsBelowIt) {
    const DialogTemplate& dialog = *FindDialogTemplate(idd::BackgroundsList);
    for (const test::GrownControl& grown : test::kBackgroundsListGrown) {
        SCOPED_TRACE(grown.id);
        const ControlPlace made = test::TemplatePlace(idd::BackgroundsList, grown.id);
        std::uint8_t edges = follow::None;
        for (const ControlTemplate& control : dialog.controls) {
            // Takes the edges of the control whose id matches, and a later duplicate id wins; with
            // no match the place is checked with no edge followed.
            edges = control.id == grown.id ? control.edges : edges;
        }
        EXPECT_EQ(FollowDialogSize(made, edges, 100, 60), test::Grown(made, grown, 100, 60));
    }
}

} // namespace
} // namespace zarvo
