#!/bin/sh
# Stands in for the player at the social network's login page, for tests and screenshots that run
# without a person: run as $BROWSER with the dialog's address, it submits the page's form with the
# name in $BS_LOGIN_NAME and follows the redirect back to the game, as a browser would.
url="$1"
name="${BS_LOGIN_NAME:-Mira Vale}"
exec curl -s -o /dev/null -L --data "${url#*\?}" --data-urlencode "name=$name" "${url%%\?*}"
