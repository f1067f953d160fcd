// Asking whether the saver has its sprite opens a drawing pass on it; the
// question must close that pass again, or a context stays allocated and
// current and the sprite stays locked.
#include <gtest/gtest.h>

#include "drawing/drawing.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "saver_pictures.h"
#include "screen/sprites.h"

TEST(SaverSpriteQuery, LeavesNoDrawingPassOpenAndTheSpriteFreeForTheNext) {
  InstallHeadlessBindings(32, 24, 0);
  StartProgram({});
  SaverSession session;
  SetUpSaver(&session);
  ASSERT_TRUE(HasSaverSprite());
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
  EXPECT_NE(BeginSpriteDrawing(LockSpriteForDrawing(0)), 0) << "the sprite was left locked";
  EndDrawing();
  TearDownSaver(&session);
  EndProgram();
}
