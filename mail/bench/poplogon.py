#!/usr/bin/env python3
"""poplogon.py HOST USER PASSWORD: prints the milliseconds poplib takes to log on."""
import poplib
import sys
import time

start = time.perf_counter()
pop = poplib.POP3(sys.argv[1], 110)
pop.user(sys.argv[2])
pop.pass_(sys.argv[3])
took = (time.perf_counter() - start) * 1000
pop.quit()
print(took)
