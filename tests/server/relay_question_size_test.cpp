// A question on the relay road larger than the shared folder reads is refused whole, as the
// shared folder refuses it, while the questions beside it are answered.
#include <gtest/gtest.h>

#include <string>

#include "exchange_fixture.h"
#include "server/shared_folder_pass.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using RelayQuestionSize = ExchangeTest;

TEST_F(RelayQuestionSize, AQuestionLargerThanTheSharedFolderReadsIsRefusedWhole) {
  StartedOverRelay();
  // The question that fits is answered: the session may hold what it posts.
  SetCellText(FindOrAddPropertyRow(CurrentWebContext->TableGeneralParameters, kPostedBytesSetting), names::Value,
              u"67108864");
  // The limit itself is read; one byte more (the line ends counted) is not.
  std::vector<std::string> fits = PlainQuestion("Bob", "bob");
  fits.push_back("note");
  size_t bytes = 0;
  for (const std::string& line : fits) bytes += line.size() + 2;
  fits.push_back(std::string(static_cast<size_t>(kSharedQuestionLimit) - bytes - 2, 'x'));
  std::vector<std::string> over = fits;
  over.back() += "\xD0\xB6";  // one letter of two bytes
  relay_.PutQuestion("7800001", over);
  relay_.PutQuestion("7800002", fits);
  relay_.PutQuestion("7800003", PlainQuestion("Bob", "bob"));
  Tick();

  const std::vector<std::string> refused = Answer("7800001");
  ASSERT_GE(refused.size(), 4u);
  EXPECT_EQ(refused[0], "answer");
  EXPECT_EQ(refused[1], "Error! the question is too large");
  EXPECT_EQ(refused[2], "a");
  EXPECT_EQ(refused[3], "Error! the question is too large");
  EXPECT_TRUE(LoggedPart("Error! the question of the relay is larger than 4194304 bytes and is not run - 7800001"));
  for (const char* idq : {"7800002", "7800003"}) {
    const std::vector<std::string> answered = Answer(idq);
    ASSERT_GE(answered.size(), 2u) << idq;
    EXPECT_EQ(answered[1], HomePage()) << idq;
  }
  EXPECT_TRUE(Running());
}

}  // namespace
