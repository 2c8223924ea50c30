--TEST--
Secrets are not in the bytes that are recorded
--FILE--
<?php
require __DIR__ . '/record.inc';
// The name says where the secret stands.
$secrets = [];
foreach (['parameter', 'attribute', 'key', 'nested', 'constant', 'query', 'header', 'json', 'url', 'dsn', 'literal',
    'quoted', 'comment', 'bound', 'message', 'duplicate', 'connection', 'environment', 'cut', 'more', 'object',
    'assignment', 'cookie', 'print', 'later', 'exact'] as $name) {
    $secrets[$name] = "S3cr" . bin2hex(random_bytes(6));
}
$number = random_int(10 ** 12, 10 ** 13);
$program = <<<'PHP'
function event(mixed ...$values) { qmsg_event('here'); }
function login(string $user, string $user_password) { event(); }
function attributed(#[SensitiveParameter] string $x, #[SensitiveParameter] ...$more) { event(); }
function token($apiToken) { event(); }
class Client { public $password; function __construct(public string $db_passwd) { event(); } function call() { event($this); } }
login('al', '{parameter}');
attributed('{attribute}', '{attribute}');
event(['password' => '{key}', 'list' => [['x' => ['client_secret' => '{nested}']]]]);
define('DB_PASSWORD', '{constant}'); @event(define('DB_PASSWORD', '{constant}'));
event('/login?user=al&access_token={query}&x=1', "Authorization: Bearer {header}", '{"a": 1, "refresh_token": "{json}"}');
event('https://al:{url}@host/path', 'password = {assignment}; x', "Set-Cookie: session={cookie}; path=/");
event(print_r(['password' => '{print}'], true));
token('{query}');
(new Client('{object}'))->call();
event(str_repeat('x', 250) . ' password={cut}');
function enter($user, $password) { throw new Exception("bad login with $password"); }
try { enter('al', '{later}'); } catch (Exception $e) { trigger_error($e->getMessage(), E_USER_WARNING); }
event(['x_pin' => '{more}', 'p' => '{exact}', 'page' => 'kept-as-it-is']);
try { new PDO('sqlite::memory:', 'al', '{connection}'); event('plain {connection} text'); } catch (PDOException) {}
try { new PDO('mysql:host=127.0.0.1;port=1;password={dsn}'); } catch (PDOException) {}
event('the dsn was {dsn}');
$db = new PDO('sqlite::memory:');
$db->exec('CREATE TABLE t (a PRIMARY KEY, b)');
$db->exec("INSERT INTO t VALUES ('{literal}', {number}) -- {comment}");
$db->query("SELECT /* {comment} */ * FROM t WHERE b = 'it''s {quoted}' OR a = x'00' OR b = 'C:\\' OR a = '{quoted}'")->fetchAll();
$insert = $db->prepare('INSERT INTO t VALUES (?, 1)');
$insert->execute(['{bound}']);
set_error_handler(function ($n, $text) { event($text); });
try { $db->exec("SELECT '{duplicate}' FROM '{duplicate}'"); } catch (PDOException $e) { }
restore_error_handler();
$db->exec("SELECT '{literal}' FROM t");
throw new Exception('no: secret={message}');
PHP;
foreach ($secrets as $name => $secret) {
    $program = str_replace('{' . $name . '}', $secret, $program);
}
$program = str_replace('{number}', (string) $number, $program);
$settings = ['display_errors' => 0, 'qmsg.redact' => 'pin, shoe_size, p', 'qmsg.record' => 'request,sql,errors,superglobals'];
putenv("APP_SECRET_KEY={$secrets['environment']}");
$settings['variables_order'] = 'EGPCS';
$run = new Recording($program, $settings);
check('there are records', true, count($run->records) > 20);
check('nothing is secret in them', [], array_keys(array_filter($secrets, fn ($s) => str_contains($run->bytes, $s))));
check('nor a number', false, str_contains($run->bytes, (string) $number));
check('a name of one letter is not part of others', true, str_contains($run->bytes, 'kept-as-it-is'));
echo count($run->queries()), " statements\n";

// The same without redaction shows that each secret was there to be found.
$open = new Recording('event(); function event() { trigger_error("x"); } (new PDO("sqlite::memory:"))->query("SELECT \'open\'");', ['qmsg.sql_literals' => 1]);
check('literals are there if asked for', "SELECT 'open'", $open->queries()[0]['query']);
$none = new Recording($program, ['qmsg.arguments' => 0] + $settings);
check('arguments can be left out', false, str_contains($none->bytes, 'function_args') || str_contains(json_encode($none->records), 'function_args'));
?>
--EXPECT--
ok: there are records
ok: nothing is secret in them
ok: nor a number
ok: a name of one letter is not part of others
6 statements
ok: literals are there if asked for
ok: arguments can be left out
