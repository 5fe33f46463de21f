// The front-panel link with the panel absent or silent: the failures that repeat in every pass and with every
// screen are logged when they start (and the status failure when it ends), not each time.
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

  // The panel answers again: the end of the status failure is logged; a send it refuses is logged each time.
  ClearLog();
  SlaveSetId(SLAVE_FRONT, 0x40);
  Reply(PeerFrame(0x40, "0 0 0 1 1 0 0 0 0"));
  EXPECT_EQ(LCDAskStatus(buffer), 1);
  Silent();
  EXPECT_EQ(LCDAskStatus(buffer), 0);
  Reply({0x15});
  Reply({0x15});
  EXPECT_EQ(LCDP3Send("f"), 0);
  EXPECT_EQ(LCDP3Send("f"), 0);
  EXPECT_EQ(Logs(), (Lines{"2|Status received again (LCDAskStatus)", "2|Timeout state 0 (P1ComRead)",
                           "2|No Status (LCDAskStatus)", "2|Slave has a problem with send values (P3nSend) 1",
                           "2|f", "2|Slave has a problem with send values (P3nSend) 1", "2|f"}));
  EXPECT_EQ(peer.requests.size(), 4u);
}

}  // namespace
