// Test support shared by unit and system tests.
#pragma once
