// What every tedious script shares: a connection to the kavandb-sunucu the test started
// (port and password from the environment), a request run to its end with everything it
// reported, and a table of cases run in order with one line per case. The front has no TLS
// yet, so the connection asks for none (encrypt: false); tedious would otherwise insist.
'use strict';
const { Connection, Request, TYPES } = require('tedious');

function connect(options = {}) {
  return new Promise((resolve, reject) => {
    const connection = new Connection({
      server: '127.0.0.1',
      authentication: { type: 'default', options: { userName: 'sa', password: process.env.KAVAN_SIFRE } },
      options: {
        port: Number(process.env.KAVAN_PORT),
        encrypt: false,
        database: 'master',
        connectTimeout: 10000,
        requestTimeout: 10000,
        ...options,
      },
    });
    connection.on('connect', (error) => (error ? reject(error) : resolve(connection)));
    connection.connect();
  });
}

// Runs a request and gathers what it reported: rows (objects by column name), the column
// metadata, the row count of every DONE/DONEINPROC that carried one, OUTPUT values, the
// return status and the error, if any.
function run(connection, send, build = () => {}) {
  return new Promise((resolve) => {
    const result = { rows: [], columns: [], counts: [], outputs: {}, status: undefined, error: undefined };
    const request = new Request(send.procedure ?? send.sql, (error) => {
      result.error = error;
      resolve(result);
    });
    request.on('columnMetadata', (columns) => result.columns.push(columns));
    request.on('row', (columns) => {
      const row = {};
      for (const c of columns) row[c.metadata.colName] = c.value;
      result.rows.push(row);
    });
    const counted = (rowCount) => { if (rowCount !== undefined) result.counts.push(rowCount); };
    request.on('done', counted);
    request.on('doneInProc', counted);
    request.on('returnValue', (name, value) => { result.outputs[name] = value; });
    // tedious hands the RETURNSTATUS token's value to the DONEPROC that follows it.
    request.on('doneProc', (rowCount, more, status) => { if (status !== undefined) result.status = status; });
    build(request);
    if (send.procedure) connection.callProcedure(request);
    else if (send.batch) connection.execSqlBatch(request);
    else connection.execSql(request);
  });
}

const sql = (connection, text, build) => run(connection, { sql: text }, build);
const batch = (connection, text) => run(connection, { sql: text, batch: true });

function transactionStep(connection, method, name) {
  return new Promise((resolve, reject) => {
    connection[method]((error) => (error ? reject(error) : resolve()), name);
  });
}

class Failure extends Error {}

function expect(condition, what) {
  if (!condition) throw new Failure(what);
}

function same(actual, expected, what) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) throw new Failure(`${what}: beklenen ${e}, gelen ${a}`);
}

// Runs the cases in order (each gets the shared connection) and ends the process with 1 when
// one failed. A case that leaves the connection broken makes the next ones fail as well.
async function cases(list) {
  let failed = 0;
  let connection;
  try {
    connection = await connect();
  } catch (error) {
    console.log(`KALDI bağlantı: ${error.message}`);
    process.exit(1);
  }
  for (const [name, body] of list) {
    try {
      await body(connection);
      console.log(`GEÇTİ ${name}`);
    } catch (error) {
      failed++;
      console.log(`KALDI ${name}: ${error.message}`);
    }
  }
  connection.close();
  process.exit(failed ? 1 : 0);
}

module.exports = { connect, run, sql, batch, transactionStep, expect, same, cases, TYPES };
