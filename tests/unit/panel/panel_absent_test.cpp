// The front-panel link with the panel absent or silent: the failures that repeat in every pass and with every
// screen are logged when they start and when they end, not each time.
#include "bus/slaves.h"
#include "panel/interface.h"
#include "tests/unit/bus_peer.h"

namespace {

using Lines = std::vector<std::string>;

class PanelLink : public BusTest {};

TEST_F(PanelLink, RepeatedFailuresAreLoggedWhenTheyStartAndEnd) {
  char buffer[INTERFACE_BUFFER_SIZE];
  SlaveSetId(SLAVE_FRONT, 0);
  for (int pass = 0; pass < 5; ++pass) {
    EXPECT_EQ(LCDAskStatus(buffer), 0);
    EXPECT_EQ(LCDP3Send("e"), 0);
  }
  EXPECT_EQ(Logs(), (Lines{"2|No Status (LCDAskStatus)", "2|Slave has a problem with send values (P3nSend) 1", "2|e"}));

  // The panel answers again: the status failure ends after three statuses; sends it refuses continue the
  // send failure, which ends after three acknowledged ones, as does the time-out in between.
  ClearLog();
  SlaveSetId(SLAVE_FRONT, 0x40);
  for (int pass = 0; pass < 3; ++pass) {
    Reply(PeerFrame(0x40, "0 0 0 1 1 0 0 0 0"));
    EXPECT_EQ(LCDAskStatus(buffer), 1);
  }
  Silent();
  EXPECT_EQ(LCDAskStatus(buffer), 0);
  Reply({0x15});
  Reply({0x15});
  EXPECT_EQ(LCDP3Send("f"), 0);
  EXPECT_EQ(LCDP3Send("f"), 0);
  for (int pass = 0; pass < 3; ++pass) {
    Reply({0x06});
    EXPECT_EQ(LCDP3Send("f"), 1);
  }
  EXPECT_EQ(Logs(), (Lines{"2|Status received again (LCDAskStatus) after 5 failed exchanges",
                           "2|Timeout state 0 (P1ComRead)", "2|No Status (LCDAskStatus)",
                           "2|Answers again after 1 failed exchanges: Timeout state 0 (P1ComRead)",
                           "2|Send values acknowledged again (P3nSend) after 7 failed exchanges"}));
  EXPECT_EQ(peer.requests.size(), 9u);
}

}  // namespace
