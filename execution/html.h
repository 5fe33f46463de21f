// HTML writer of the test protocols and pages.
#pragma once

int HtmlInit();
