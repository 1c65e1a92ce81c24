#!/bin/sh
# Leaves a mark in the current folder: run only if a name was taken for a command.
touch MARK
